#include "display/paged_display.h"

#include "test_support.h"

namespace rays::test {
namespace {

class Display : public ::testing::Test {
protected:
    // Declared before the display so that it is built first and destroyed last, since the display
    // works through it.
    ScriptedPlatform platform;
    std::unique_ptr<PagedDisplay> display = std::make_unique<PagedDisplay>(platform);

    // As the program leaves it before the drawing starts.
    void enterProgramWindow() {
        display->setScreen(1, 0);
        display->setWorldWindow(0, 1, 600, 400);
    }
    // The assertion keeps an empty error from being dereferenced, but it returns only from this
    // helper: the calling test carries on after a missing error.
    void expectError5(const char* what, auto&& call) {
        auto error = errorFrom(call);
        ASSERT_TRUE(error) << what << " raised no error";
        EXPECT_EQ(error->number, ErrorNumber::IllegalFunctionCall) << what;
    }
};

TEST_F(Display, ProgramWindowMapsTheWorkedExamples) {
    enterProgramWindow();
    struct Case {
        float x, y;
        int column, row;
    };
    // World y grows upwards: y 400 is row 0 and y 1 is row 199. For y 200 the row is 200 * 199 /
    // 399 = 99.75, so 100. Points beyond the window still map, such as y -600 to row 499; dropping
    // them is left to plotPoint.
    const Case cases[] = {{0, 400, 0, 0},        {600, 1, 319, 199},   {300, 200, 159, 100},
                          {0, 0, 0, 199},        {600, 400, 319, 0},   {-300, 200, -159, 100},
                          {300, 800, 159, -199}, {300, -600, 159, 499}};
    for (const Case& c : cases) {
        const auto pixel = mapToPixel(display->worldWindow(), c.x, c.y);
        ASSERT_TRUE(pixel);
        EXPECT_EQ(pixel->column, c.column) << "x " << c.x << ", y " << c.y;
        EXPECT_EQ(pixel->row, c.row) << "x " << c.x << ", y " << c.y;
    }
}

// x 300 is 300 * 319 / 600, exactly 159.5. A result first settled on 159.5 and then rounded to
// even would give column 160.
TEST_F(Display, TheMiddleLandsOnColumn159NotOnTheDoubleRounding160) {
    enterProgramWindow();
    display->plotPoint(300, 200, 9);
    EXPECT_EQ(pixelAt(display->page(1), 159, 100), 9);
    EXPECT_EQ(pixelAt(display->page(1), 160, 100), 0);
    EXPECT_EQ(countColour(display->page(1), 9), 1);
}

TEST_F(Display, PointsOffTheScreenAreDroppedSilently) {
    enterProgramWindow();
    for (const std::pair<float, float>& point : {std::pair{-300.0f, 200.0f},
                                                 {300.0f, 800.0f},
                                                 {300.0f, -600.0f},
                                                 {1e30f, 1e30f},
                                                 {-1e30f, 0.0f}})
        EXPECT_FALSE(errorFrom([&] { display->plotPoint(point.first, point.second, 9); }));
    // Colour 0 on the whole page means that no point was clamped or wrapped onto it.
    EXPECT_EQ(countColour(display->page(1), 0), ScreenWidth * ScreenHeight);
}

TEST_F(Display, ColourIsTheLowByteCappedAt15) {
    enterProgramWindow();
    struct Case {
        std::int16_t colour;
        int drawn;
    };
    int column = 0;
    // The low byte is taken before the cap: 256 leaves 0, 265 leaves 9, and -1 leaves 255, which
    // the cap brings to 15.
    for (const Case c : {Case{9, 9}, Case{15, 15}, Case{16, 15}, Case{20, 15}, Case{256, 0},
                         Case{265, 9}, Case{-1, 15}}) {
        // World y 199 is the top edge of this window, so the points land on row 0, each case in a
        // column of its own.
        display->setWorldWindow(0, 0, 319, 199);  // world units are pixels
        display->plotPoint(static_cast<float>(column), 199, c.colour);
        EXPECT_EQ(pixelAt(display->page(1), column, 0), c.drawn) << "colour " << c.colour;
        ++column;
    }
}

TEST_F(Display, WithoutAWorldWindowCoordinatesArePixelsRoundedToEven) {
    // With no world window y counts downwards from the top, so y 3.5 is near the top of the page.
    display->setScreen(2, 0);
    display->plotPoint(10.5f, 3.5f, 4);  // ties to even: column 10, row 4
    display->plotPoint(11.5f, 0.4f, 5);  // column 12, row 0
    EXPECT_EQ(pixelAt(display->page(2), 10, 4), 4);
    EXPECT_EQ(pixelAt(display->page(2), 12, 0), 5);
}

TEST_F(Display, WorldWindowSurvivesPageSwitchesAndClears) {
    enterProgramWindow();
    display->setScreen(4, 0);
    display->clearScreen();
    display->plotPoint(600, 1, 9);
    // The window was set while page 1 was active, yet it still maps its lower right corner on page
    // 4.
    EXPECT_EQ(pixelAt(display->page(4), 319, 199), 9);
    EXPECT_EQ(countColour(display->page(1), 9), 0);
}

TEST_F(Display, ReversedCornersGiveTheSameWindow) {
    display->setScreen(1, 0);
    display->setWorldWindow(600, 400, 0, 1);
    // Copied by value, because the next setWorldWindow replaces the window the display holds.
    const WorldWindow reversed = *display->worldWindow();
    display->setWorldWindow(0, 1, 600, 400);
    const WorldWindow ordered = *display->worldWindow();
    EXPECT_EQ(reversed.x1, ordered.x1);
    EXPECT_EQ(reversed.y1, ordered.y1);
    EXPECT_EQ(reversed.x2, ordered.x2);
    EXPECT_EQ(reversed.y2, ordered.y2);
    // Exact equality: both corner orders must lead to the same rounded scale, or the same point
    // could land on different pixels.
    EXPECT_EQ(reversed.scaleX, ordered.scaleX);
    EXPECT_EQ(reversed.scaleY, ordered.scaleY);
}

TEST_F(Display, EnteringGraphicsClearsEveryPageAndCopiesShowThem) {
    display->setScreen(1, 0);
    EXPECT_EQ(platform.graphicsEntered, 1);
    display->setWorldWindow(0, 0, 319, 199);
    display->plotPoint(5, 5, 9);
    // Later counts are compared with this one, so whatever setScreen itself showed does not
    // matter.
    const auto shownBefore = platform.pagesShown;
    display->copyPage(1, 0);  // onto the visible page: shown
    EXPECT_EQ(platform.pagesShown, shownBefore + 1);
    EXPECT_EQ(display->page(0), display->page(1));
    display->copyPage(1, 5);  // elsewhere: not shown
    EXPECT_EQ(platform.pagesShown, shownBefore + 1);
    display->copyPage(7, 0);  // a page never drawn on blanks the picture
    EXPECT_EQ(countColour(display->page(0), 0), ScreenWidth * ScreenHeight);
    EXPECT_EQ(countColour(display->page(1), 9), 1);  // the source is untouched
}

// A copy shares the source's pixels until one of the pages changes; the copy
// must keep its colours whichever page changes first, and the page the
// platform was handed must not change behind its back.
TEST_F(Display, ACopyKeepsItsColoursWhicheverPageChangesAfterIt) {
    enterProgramWindow();             // drawing on page 1, page 0 on view
    display->plotPoint(300, 200, 9);  // column 159, row 100
    display->copyPage(1, 0);
    display->copyPage(1, 5);
    const Page* handed = platform.lastShown;
    const Page copied = *handed;

    display->plotPoint(0, 0, 4);  // the source changes: column 0, row 199
    EXPECT_EQ(countColour(display->page(1), 4), 1);
    EXPECT_EQ(display->page(0), copied);
    EXPECT_EQ(display->page(5), copied);
    EXPECT_EQ(*handed, copied) << "the platform's page changed with the source";

    display->setScreen(0, 0);
    display->plotPoint(600, 400, 12);  // the page on view changes: column 319, row 0
    EXPECT_EQ(countColour(*platform.lastShown, 12), 1);
    EXPECT_EQ(display->page(0)[319], 12);
    EXPECT_EQ(display->page(5), copied);
    EXPECT_EQ(countColour(display->page(1), 12), 0);

    // Eight pages sharing one copy, then each changed in turn.
    for (std::int16_t page = 0; page <= PagedDisplay::highestPage; ++page)
        display->copyPage(5, page);
    for (std::int16_t page = 0; page <= PagedDisplay::highestPage; ++page) {
        display->setScreen(page, 0);
        display->plotPoint(static_cast<float>(page * 70), 0, 14);
    }
    for (int page = 0; page <= PagedDisplay::highestPage; ++page) {
        EXPECT_EQ(countColour(display->page(page), 9), 1) << "page " << page;
        EXPECT_EQ(countColour(display->page(page), 14), 1) << "page " << page;
    }
    EXPECT_EQ(display->page(0), *platform.lastShown);
}

TEST_F(Display, ClearTouchesOnlyTheActivePage) {
    enterProgramWindow();
    display->plotPoint(300, 200, 9);
    display->copyPage(1, 0);
    display->clearScreen();
    // The active page loses its point while the copy on the visible page keeps it.
    EXPECT_EQ(countColour(display->page(1), 9), 0);
    EXPECT_EQ(countColour(display->page(0), 9), 1);
}

TEST_F(Display, RepeatedSetScreenAndSelfCopyDoNothing) {
    display->setScreen(2, 0);
    const auto shown = platform.pagesShown;
    display->setScreen(2, 0);
    display->copyPage(3, 3);
    EXPECT_EQ(platform.pagesShown, shown);
    EXPECT_EQ(platform.graphicsEntered, 1);
}

TEST_F(Display, CharacterScreenBeforeGraphics) {
    display->printLine("1");
    display->clearScreen();
    // The platform's text still holds the line after the clear, because clears are counted
    // separately.
    EXPECT_EQ(platform.text, "1\n");
    EXPECT_EQ(platform.textClears, 1);
    EXPECT_EQ(display->mode(), DisplayMode::Character);
}

TEST_F(Display, EveryFailureIsError5AndChangesNothing) {
    expectError5("setWorldWindow in the character mode",
                 [&] { display->setWorldWindow(0, 1, 600, 400); });
    expectError5("plotPoint in the character mode", [&] { display->plotPoint(1, 1, 9); });
    expectError5("setScreen(8, 0) from the character mode", [&] { display->setScreen(8, 0); });
    expectError5("setScreen(0, -1)", [&] { display->setScreen(0, -1); });
    EXPECT_EQ(display->mode(), DisplayMode::Character);
    // A bad page number must be refused before graphics is entered, or a failed call would already
    // have changed the screen.
    EXPECT_EQ(platform.graphicsEntered, 0);

    enterProgramWindow();
    display->plotPoint(300, 200, 9);
    const Page before = display->page(1);
    // 8 and -1 are the nearest values outside pages 0 to 7, tried for setScreen and copyPage
    // alike.
    expectError5("setScreen(8, 0)", [&] { display->setScreen(8, 0); });
    expectError5("setScreen(-1, 0)", [&] { display->setScreen(-1, 0); });
    expectError5("copyPage(0, 8)", [&] { display->copyPage(0, 8); });
    expectError5("copyPage(-1, 0)", [&] { display->copyPage(-1, 0); });
    expectError5("setForeground(16)", [&] { display->setForeground(16); });
    expectError5("setForeground(-1)", [&] { display->setForeground(-1); });
    EXPECT_EQ(display->activePage(), 1);
    EXPECT_EQ(display->visiblePage(), 0);
    EXPECT_EQ(display->foreground(), 15);
    EXPECT_EQ(display->page(1), before);
    ASSERT_TRUE(display->worldWindow());

    // Equal x corners leave no width to scale by. Unlike the failures above, this one does change
    // state.
    expectError5("setWorldWindow(5, 1, 5, 400)", [&] { display->setWorldWindow(5, 1, 5, 400); });
    EXPECT_FALSE(display->worldWindow()) << "a failed setWorldWindow leaves no window";
    expectError5("setWorldWindow(0, 7, 600, 7)", [&] { display->setWorldWindow(0, 7, 600, 7); });
}

TEST_F(Display, NoGraphicsModeMeansSetScreenFails) {
    platform.graphicsAvailable = false;
    // The page numbers are valid here, so the error comes from the platform having no graphics,
    // and the mode must stay as it was.
    expectError5("setScreen(1, 0) without a graphics screen", [&] { display->setScreen(1, 0); });
    EXPECT_EQ(display->mode(), DisplayMode::Character);
}

}  // namespace
}  // namespace rays::test
