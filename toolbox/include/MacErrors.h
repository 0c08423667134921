// The platform's result codes, as plain OSErr constants so that codes of different managers mix
// freely in one expression.
#pragma once

#include <cstdint>

constexpr int16_t noErr = 0;
constexpr int16_t memFullErr = -108;
constexpr int16_t nilHandleErr = -109;
constexpr int16_t memWZErr = -111;
constexpr int16_t memPurErr = -112;
constexpr int16_t memLockedErr = -117;
constexpr int16_t paramErr = -50;
constexpr int16_t dirFulErr = -33;
constexpr int16_t dskFulErr = -34;
constexpr int16_t nsvErr = -35;
constexpr int16_t ioErr = -36;
constexpr int16_t bdNamErr = -37;
constexpr int16_t fnOpnErr = -38;
constexpr int16_t eofErr = -39;
constexpr int16_t posErr = -40;
constexpr int16_t tmfoErr = -42;
constexpr int16_t fnfErr = -43;
constexpr int16_t wPrErr = -44;
constexpr int16_t fLckdErr = -45;
constexpr int16_t vLckdErr = -46;
constexpr int16_t fBsyErr = -47;
constexpr int16_t dupFNErr = -48;
constexpr int16_t opWrErr = -49;
constexpr int16_t rfNumErr = -51;
constexpr int16_t permErr = -54;
constexpr int16_t wrPermErr = -61;
constexpr int16_t dirNFErr = -120;
constexpr int16_t errFSNotAFolder = -1407;
constexpr int16_t resNotFound = -192;
constexpr int16_t resFNotFound = -193;
constexpr int16_t addResFailed = -194;
constexpr int16_t rmvResFailed = -196;
constexpr int16_t mapReadErr = -199;
constexpr int16_t gestaltUndefSelectorErr = -5551;
