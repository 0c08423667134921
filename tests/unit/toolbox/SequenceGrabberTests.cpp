// The sequence grabber over the simulated devices: channels and their bounds, previews drawn into the
// grabber's world at each idle, pause, failing idles, grabbed pictures, and what closing releases.
#include "SequenceGrabber.h"
#include "tests/unit/toolbox/QTWorld.h"

namespace {

// The tests work the grabber through its component calls and steer the simulated devices with
// TBSG_ calls, which set the sources, force an idle error and count live channels and idles. The
// fixture opens and initialises one grabber for each test. A preview is set up in order: a world,
// a video channel, its bounds, then SGStartPreview; after that SGIdle moves it on until SGStop. A
// test that closes the grabber itself must set fGrabber to null, or TearDown would close it again.
class SequenceGrabberTest : public QDTest {
protected:
    void SetUp() override {
        QDTest::SetUp();
        fGrabber = OpenDefaultComponent(SeqGrabComponentType, 0);
        ASSERT_NE(nullptr, fGrabber);
        ASSERT_EQ(0, SGInitialize(fGrabber));
    }
    void TearDown() override {
        if (fGrabber) CloseComponent(fGrabber);
        QDTest::TearDown();
    }
    SeqGrabComponent fGrabber = nullptr;
};

TEST_F(SequenceGrabberTest, ChannelsNeedTheirDeviceAndBelongToTheirGrabber) {
    SGChannel video = nullptr, sound = nullptr;
    ASSERT_EQ(0, SGNewChannel(fGrabber, SeqGrabVideoChannelType, &video));
    ASSERT_EQ(0, SGNewChannel(fGrabber, SeqGrabSoundChannelType, &sound));
    EXPECT_EQ(2, TBSG_LiveChannels());
    Rect source;
    ASSERT_EQ(0, SGGetSrcVideoBounds(video, &source));
    EXPECT_EQ(640, source.right);
    EXPECT_EQ(480, source.bottom);
    EXPECT_NE(0, SGGetSrcVideoBounds(sound, &source)) << "sound has no video bounds";

    Boolean screen = false;
    ASSERT_EQ(0, SGGetUseScreenBuffer(video, &screen));
    EXPECT_TRUE(screen);
    ASSERT_EQ(0, SGSetUseScreenBuffer(video, false));
    SGGetUseScreenBuffer(video, &screen);
    EXPECT_FALSE(screen);
    ASSERT_EQ(0, SGSetChannelRefCon(video, 77));
    long refCon = 0;
    SGGetChannelRefCon(video, &refCon);
    EXPECT_EQ(77, refCon);

    // The limit applies to the size, not to the right and bottom edges: 2990 by 1990 is cut to
    // 1280 by 960 while the corner stays at 10, 10.
    Rect huge = MakeRect(10, 10, 3000, 2000), got;
    ASSERT_EQ(0, SGSetChannelBounds(video, &huge));
    ASSERT_EQ(0, SGGetChannelBounds(video, &got));
    EXPECT_EQ(10 + 1280, got.right) << "no wider than twice the camera";
    EXPECT_EQ(10 + 960, got.bottom);

    SeqGrabComponent other = OpenDefaultComponent(SeqGrabComponentType, 0);
    ASSERT_EQ(0, SGInitialize(other));
    EXPECT_EQ(badSGChannel, OSErr(SGDisposeChannel(other, video))) << "another grabber's channel";
    CloseComponent(other);
    ASSERT_EQ(0, SGDisposeChannel(fGrabber, sound));
    // The grabber refuses a channel it no longer holds with badSGChannel, while a call on the dead
    // channel itself fails as a bad component instance.
    EXPECT_EQ(badSGChannel, OSErr(SGDisposeChannel(fGrabber, sound)));
    EXPECT_EQ(badComponentInstance, SGSetChannelRefCon(sound, 1)) << "a disposed channel is refused";

    // A source of 0 by 0 means no camera. The video channel opened earlier stays open.
    TBSG_SetVideoSource(0, 0);
    TBSG_SetSoundSource(false);
    // Starts as a non-null value so the check below proves that a failed call clears it.
    SGChannel none = reinterpret_cast<SGChannel>(1);
    EXPECT_EQ(noDeviceForChannel, OSErr(SGNewChannel(fGrabber, SeqGrabVideoChannelType, &none)));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(noDeviceForChannel, OSErr(SGNewChannel(fGrabber, SeqGrabSoundChannelType, &none)));

    // The video channel is left open on purpose, so both counts below reach 0 only if the close
    // releases it.
    CloseComponent(fGrabber);
    fGrabber = nullptr;
    EXPECT_EQ(0, TBSG_LiveChannels()) << "closing the grabber closes its channels";
    EXPECT_EQ(0, TBComponents_LiveInstances());
}

TEST_F(SequenceGrabberTest, APreviewDrawsAFrameAtEachIdleUnlessPaused) {
    QTWorld world(32, 80, 40);
    ASSERT_EQ(0, SGSetGWorld(fGrabber, world.get(), nullptr));
    SGChannel video = nullptr;
    ASSERT_EQ(0, SGNewChannel(fGrabber, SeqGrabVideoChannelType, &video));
    Rect bounds = MakeRect(0, 0, 80, 40);
    ASSERT_EQ(0, SGSetChannelBounds(video, &bounds));
    EXPECT_EQ(kWhite, world.Pixel(70, 20)) << "nothing drawn before the preview";

    ASSERT_EQ(0, SGStartPreview(fGrabber));
    // Both start with the opposite of the expected answer, so a call that wrote nothing would be
    // noticed.
    Boolean preview = false, record = true;
    SGGetMode(fGrabber, &preview, &record);
    EXPECT_TRUE(preview);
    EXPECT_FALSE(record);
    const RGBColor first = world.Pixel(70, 20);
    // No idle has run yet, so starting the preview has drawn this frame itself.
    EXPECT_EQ(kBlack, first) << "the last bar of the first frame";
    ASSERT_EQ(0, SGIdle(fGrabber));
    EXPECT_FALSE(world.Pixel(70, 20) == first) << "the bars move on";
    EXPECT_EQ(1, TBSG_IdleCount());

    // A paused idle still succeeds, but it neither draws nor counts.
    ASSERT_EQ(0, SGPause(fGrabber, 1));
    const RGBColor paused = world.Pixel(70, 20);
    ASSERT_EQ(0, SGIdle(fGrabber));
    EXPECT_EQ(paused, world.Pixel(70, 20));
    EXPECT_EQ(1, TBSG_IdleCount());
    SGPause(fGrabber, 0);

    // The error set here comes back from each SGIdle of a running preview until it is set to 0
    // again.
    TBSG_FailIdle(-9401);
    EXPECT_EQ(-9401, OSErr(SGIdle(fGrabber)));
    TBSG_FailIdle(0);
    ASSERT_EQ(0, SGStop(fGrabber));
    SGGetMode(fGrabber, &preview, &record);
    EXPECT_FALSE(preview);
    EXPECT_EQ(0, SGIdle(fGrabber)) << "idling a stopped grabber does nothing";
    // Of the four idles, only the first counted; the paused, the failed and the stopped one did
    // not.
    EXPECT_EQ(1, TBSG_IdleCount());
}

TEST_F(SequenceGrabberTest, GrabbedPicturesShowTheCurrentFrame) {
    Rect bounds = MakeRect(0, 0, 16, 8);
    PicHandle picture = reinterpret_cast<PicHandle>(1);
    // Without a video channel there is no frame to grab, and the preset picture must come back
    // null.
    EXPECT_EQ(noDeviceForChannel, OSErr(SGGrabPict(fGrabber, &picture, &bounds, 0, grabPictOffScreen)));
    EXPECT_EQ(nullptr, picture);
    SGChannel video = nullptr;
    ASSERT_EQ(0, SGNewChannel(fGrabber, SeqGrabVideoChannelType, &video));
    // A grab needs neither a world nor a running preview, only the channel.
    ASSERT_EQ(0, SGGrabPict(fGrabber, &picture, &bounds, 0, grabPictOffScreen));
    ASSERT_NE(nullptr, picture);
    QTWorld world(32, 16, 8);
    // The picture is drawn into the current port, so the port is switched to the test world and
    // put back afterwards.
    GrafPtr saved;
    QTMLGetPort(&saved);
    QTMLSetPort(world.get());
    QTMLDrawPicture(picture, &bounds);
    QTMLSetPort(saved);
    EXPECT_EQ(kWhite, world.Pixel(0, 4));
    EXPECT_EQ(kBlack, world.Pixel(15, 4));
    // The grabbed picture belongs to the caller, who has to release it.
    QTMLKillPicture(picture);
}

TEST_F(SequenceGrabberTest, OutputsAndModesNeedAnInitialisedGrabber) {
    // This one is opened but never initialised, unlike the fixture's grabber.
    SeqGrabComponent raw = OpenDefaultComponent(SeqGrabComponentType, 0);
    SGChannel c = nullptr;
    EXPECT_EQ(grabModeErr, OSErr(SGNewChannel(raw, SeqGrabVideoChannelType, &c)));
    EXPECT_EQ(grabModeErr, OSErr(SGStartPreview(raw))) << "no world yet";
    CloseComponent(raw);
    SGOutput output = nullptr;
    ASSERT_EQ(0, SGNewOutput(fGrabber, nullptr, 0, seqGrabToMemory, &output));
    ASSERT_EQ(0, SGDisposeOutput(fGrabber, output));
    // Disposing an output twice is refused, not ignored.
    EXPECT_EQ(paramErr, OSErr(SGDisposeOutput(fGrabber, output)));
    ASSERT_EQ(0, SGNewOutput(fGrabber, nullptr, 0, seqGrabToMemory, &output)); // freed by the close
    EXPECT_EQ(grabModeErr, OSErr(SGStartRecord(fGrabber))) << "nothing to record from";
    // A sound channel is enough to record, even with no world set.
    ASSERT_EQ(0, SGNewChannel(fGrabber, SeqGrabSoundChannelType, &c));
    ASSERT_EQ(0, SGStartRecord(fGrabber));
    Boolean preview = true, record = false;
    SGGetMode(fGrabber, &preview, &record);
    EXPECT_TRUE(record);
    // Recording is still on here, so TearDown also closes a grabber that is busy.
    EXPECT_EQ(grabModeErr, OSErr(SGNewChannel(fGrabber, SeqGrabVideoChannelType, &c)))
        << "no new channel while recording";
}

} // namespace
