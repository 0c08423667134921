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
constexpr int16_t seekErr = -80;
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
// Movie Toolbox.
constexpr int16_t userCanceledErr = -128;
constexpr int16_t couldNotResolveDataRef = -2000;
constexpr int16_t badImageDescription = -2001;
constexpr int16_t badPublicMovieAtom = -2002;
constexpr int16_t cantFindHandler = -2003;
constexpr int16_t cantOpenHandler = -2004;
constexpr int16_t noMediaHandler = -2006;
constexpr int16_t noDataHandler = -2007;
constexpr int16_t invalidMedia = -2008;
constexpr int16_t invalidTrack = -2009;
constexpr int16_t invalidMovie = -2010;
constexpr int16_t invalidSampleTable = -2011;
constexpr int16_t invalidDataRef = -2012;
constexpr int16_t invalidHandler = -2013;
constexpr int16_t invalidDuration = -2014;
constexpr int16_t invalidTime = -2015;
constexpr int16_t cantPutPublicMovieAtom = -2016;
constexpr int16_t badEditList = -2017;
constexpr int16_t mediaTypesDontMatch = -2018;
constexpr int16_t progressProcAborted = -2019;
constexpr int16_t movieToolboxUninitialized = -2020;
constexpr int16_t cantCreateSingleForkFile = -2022;
constexpr int16_t invalidEditState = -2023;
constexpr int16_t userDataItemNotFound = -2026;
constexpr int16_t maxSizeToGrowTooSmall = -2027;
constexpr int16_t badTrackIndex = -2028;
constexpr int16_t trackIDNotFound = -2029;
constexpr int16_t trackNotInMovie = -2030;
constexpr int16_t timeNotInTrack = -2031;
constexpr int16_t timeNotInMedia = -2032;
constexpr int16_t cantDoThatInCurrentMode = -2033;
constexpr int16_t internalQuickTimeError = -2034;
constexpr int16_t invalidRect = -2036;
constexpr int16_t invalidSampleNum = -2037;
constexpr int16_t invalidChunkNum = -2038;
constexpr int16_t invalidSampleDescIndex = -2039;
constexpr int16_t invalidSampleDescription = -2041;
constexpr int16_t dataNotOpenForRead = -2042;
constexpr int16_t endOfDataReached = -2046;
constexpr int16_t dataNoDataRef = -2047;
constexpr int16_t kQTPropertyNotSupportedErr = -2195;
constexpr int16_t kQTPropertyBadValueSizeErr = -2196;
// Sequence grabber.
constexpr int16_t noDeviceForChannel = -9400;
constexpr int16_t grabModeErr = -9402; // the grabber's mode forbids the call
constexpr int16_t couldntGetRequiredComponent = -9405;
constexpr int16_t badSGChannel = -9406;
constexpr int16_t noMovieFound = -2048;
constexpr int16_t badDataRefIndex = -2050;
constexpr int16_t noDefaultDataRef = -2051;
constexpr int16_t featureUnsupported = -2053;
constexpr int16_t movieTextNotFoundErr = -2062;
constexpr int16_t qtmlDllLoadErr = -2093;          // QuickTime for Windows: a library did not load
constexpr int16_t qtmlDllEntryNotFoundErr = -2094; // QuickTime for Windows: an entry is missing
// The Image Compression Manager.
constexpr int16_t codecErr = -8960;      // the codec failed
constexpr int16_t noCodecErr = -8961;    // no codec for that compression type
constexpr int16_t codecUnimpErr = -8962; // the codec cannot do that
constexpr int16_t codecSizeErr = -8963;  // the image does not fit the buffer given
constexpr int16_t codecAbortErr = -8967; // an image operation stopped by its progress procedure
// Atom containers.
constexpr int16_t cannotFindAtomErr = -2101;   // no atom of that type and ID
constexpr int16_t atomIndexInvalidErr = -2104; // no atom of that type at that index
constexpr int16_t duplicateAtomTypeAndIDErr = -2105;
constexpr int16_t invalidAtomErr = -2106;
constexpr int16_t invalidAtomContainerErr = -2107;
constexpr int16_t invalidAtomTypeErr = -2108;
constexpr int16_t cannotBeLeafAtomErr = -2109;
constexpr int16_t codecBadDataErr = -8969;
constexpr int16_t codecDataVersErr = -8970;
// QuickDraw and the window, control and dialog managers.
constexpr int16_t cDepthErr = -157;
constexpr int16_t noMemForPictPlaybackErr = -145;
constexpr int16_t rgnOverflowErr = -147;
constexpr int16_t pixMapTooDeepErr = -148;
constexpr int16_t insufficientStackErr = -149;
constexpr int16_t rgnTooBigErr = -500;
constexpr int16_t errInvalidWindowPtr = -5600;
constexpr int16_t errWindowDoesNotHaveProxy = -5602;
// The plug-in's field-writing refusals: a value of another type than the field's, a subtable field.
constexpr int16_t fieldTypeMismatchErr = -9966;
constexpr int16_t subtableFieldErr = -9969;
// QuickTime VR.
constexpr int16_t notAQTVRMovieErr = -30540;
constexpr int16_t invalidNodeIDErr = -30544;
constexpr int16_t invalidHotSpotIDErr = -30551;
