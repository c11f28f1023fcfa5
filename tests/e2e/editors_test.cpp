// End to end: the editors from the menu. The curve editor as an author uses it (points added
// with A held, one dragged, a click made while D is held that changes nothing, a run time typed
// over the old one after Ctrl+A, C for the scene line, read from the clipboard); the same editor
// lying in a port, where a click on a walking figure hands its path over and a drag reshapes it;
// the shop's sign, its whole design kept through Back, Escape and a new start, its lettering
// inside the board's inner border; the recipe designer's arrows, keys and the mark of the
// current row, random design and mirror, and a drink's own row names; the recipe the shuffle
// settled on kept through Back, Escape and a new start, and through Back and a kill (SIGKILL).
// Golden frames of each screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/golden.h"
#include "tests/support/host_file.h"

namespace {

constexpr int kBackspace = 8, kReturn = 13, kEscape = 27, kKeyA = 65, kKeyC = 67, kKeyD = 68;
constexpr int kControl = 17, kKeyDown = 40, kKeyRight = 39;
constexpr int kMenuEditors[] = {662, 445};
constexpr int kCurve[] = {400, 231}, kPort[] = {400, 287}, kSign[] = {400, 343}, kRecipe[] = {400, 399};
constexpr int kRecipeMirror[] = {504, 354}, kRecipeDrink[] = {680, 436}, kRecipeRandom[] = {504, 491};
// The curve editor's time field (its end), its Apply, and the line under the sliders that says
// what the last of them did.
constexpr int kCurveTime[] = {516, 521}, kCurveTimeApply[] = {478, 556};
constexpr int kCurveStatus[] = {30, 538, 416, 578};
// The sign's text field (its end), the count over it, and the part of the count that says "Full: "
// (the count is right-aligned and its figures all as wide).
constexpr int kSignText[] = {410, 328};
constexpr int kSignCount[] = {236, 290, 420, 312}, kSignFullWord[] = {236, 382};

// The run's log holds no script error.
void ExpectNoScriptError(GameWorld& world) {
  std::string log = world.Log();
  for (const char* bad : {"#####", "Lua Error", "Lua error", "lua_resume ERROR"})
    EXPECT_EQ(log.find(bad), std::string::npos) << log;
}

// The player's save, which holds each of `lines` whole.
std::string ExpectSaved(GameWorld& world, std::initializer_list<const char*> lines) {
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  for (const char* line : lines)
    EXPECT_NE(save.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << save;
  return save;
}

// A new start's steps: the editor at `editor` opened from the menu, shown in `capture`, left.
Steps StartAgainInto(const int editor[2], const std::string& capture) {
  Steps again;
  again.Wait(10).Click(kMenuEditors[0], kMenuEditors[1]).Wait(5);
  again.Click(editor[0], editor[1]).Wait(10).Capture(capture);
  again.Key(kEscape).Wait(5).Key(kEscape).Wait(10).Add("close").Wait(30);
  return again;
}

// A press and release where the pointer is sent, without parking it.
Steps& Press(Steps& s, int x, int y) {
  std::string at = std::to_string(x) + " " + std::to_string(y);
  return s.Add("move " + at).Add("button left down " + at).Add("button left up " + at);
}
Steps& Drag(Steps& s, int x0, int y0, int x1, int y1) {
  std::string from = std::to_string(x0) + " " + std::to_string(y0), to = std::to_string(x1) + " " + std::to_string(y1);
  return s.Add("move " + from).Add("button left down " + from).Add("move " + to).Add("button left up " + to);
}
Steps& Hold(Steps& s, int key, bool down) { return s.Add("key " + std::to_string(key) + (down ? " down" : " up")); }
// Ctrl+A, the keys a frame apart as a hand presses them.
Steps& SelectAll(Steps& s) {
  Hold(s, kControl, true).Wait(1);
  Hold(s, kKeyA, true).Wait(1);
  Hold(s, kKeyA, false).Wait(1);
  return Hold(s, kControl, false).Wait(2);
}

TEST(EditorsTest, TheCurveEditorAloneAndInAPortWritesTheSceneLine) {
  GameWorld world;
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  s.Click(kMenuEditors[0], kMenuEditors[1]).Wait(5).Capture(world.File("editors.png"));
  s.Click(kCurve[0], kCurve[1]).Wait(10);
  // Cocoa Cove at half size, centred: a window point is 200, 150 plus half the scene point.
  Hold(s, kKeyA, true);
  for (auto [x, y] : {std::pair{260, 420}, {360, 400}, {460, 440}, {560, 415}}) Press(s, x, y);
  Hold(s, kKeyA, false);
  Drag(s, 360, 400, 360, 380);  // the second point, to (320, 460)
  Hold(s, kKeyD, true);
  Drag(s, 460, 440, 470, 300);  // ignored, on a point or not
  Hold(s, kKeyD, false);
  // A run time that is no number: refused, said under the sliders, the field back at 5000.
  s.Park().Wait(10).Capture(world.File("curve_before.png"));
  s.Click(kCurveTime[0], kCurveTime[1]);
  for (int i = 0; i < 4; i++) s.Key(kBackspace);
  s.Type("abc").Click(kCurveTimeApply[0], kCurveTimeApply[1]).Wait(5).Capture(world.File("curve_refused.png"));
  // Ctrl+A in the field, which shows 5000 again: 2000 typed replaces it. The A is the field's: the
  // clicks after it add no point.
  s.Click(kCurveTime[0], kCurveTime[1]);
  SelectAll(s).Type("2000").Click(kCurveTimeApply[0], kCurveTimeApply[1]).Wait(5);
  Press(s, 600, 300);
  s.Key(kKeyC).Add("clipboard " + world.File("alone.txt")).Park().Wait(30).Capture(world.File("curve.png"));
  s.Key(kEscape).Wait(5);
  // In the port: a click on the walker hands its path over; its third point, (520, 580) where
  // the scene is the port's own, is dragged up to (520, 560). The walker is near (140, 533) by
  // then: clicks along its way find it however far it got (a click beside it changes nothing).
  s.Click(kPort[0], kPort[1]).Wait(110).Capture(world.File("port.png"));
  for (int x = 110; x <= 170; x += 6) Press(s, x, 533);
  s.Key(kKeyC).Add("clipboard " + world.File("walker.txt"));
  Drag(s, 520, 580, 520, 560).Key(kKeyC).Add("clipboard " + world.File("moved.txt"));
  s.Park().Wait(20).Capture(world.File("port_path.png"));
  s.Key(kEscape).Wait(5).Key(kEscape).Wait(10).Add("close").Wait(30);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  ExpectNoScriptError(world);

  EXPECT_EQ(ReadHostFile(world.File("alone.txt")),
            "CreateSprite(, { image='ports/animations/walker', time=2000, motion='loop', layer=4, scaleFar=1.000, "
            "scaleNear=1.000, path={{120,540},{320,460},{520,580},{720,530},}, })");
  EXPECT_EQ(ReadHostFile(world.File("walker.txt")),
            "CreateSprite(, { image='ports/animations/walker', time=5000, motion='loop', layer=0, scaleFar=1.000, "
            "scaleNear=1.000, path={{40,540},{260,500},{520,580},{760,530},}, })");
  EXPECT_EQ(ReadHostFile(world.File("moved.txt")),
            "CreateSprite(, { image='ports/animations/walker', time=5000, motion='loop', layer=0, scaleFar=1.000, "
            "scaleNear=1.000, path={{40,540},{260,500},{520,560},{760,530},}, })");
  ExpectGolden(Frame(world.File("editors.png")), 800, 600, "tests/e2e/golden/editors_menu.png");
  // The refusal and the copy each said where the player looks, each in its own words.
  std::vector<uint32_t> before = Frame(world.File("curve_before.png")), refused = Frame(world.File("curve_refused.png")),
                        copied = Frame(world.File("curve.png"));
  const int* st = kCurveStatus;
  EXPECT_TRUE(Differs(before, refused, st[0], st[1], st[2], st[3]));
  EXPECT_TRUE(Differs(refused, copied, st[0], st[1], st[2], st[3]));
  EXPECT_FALSE(Differs(before, refused, 434, 510, 522, 532));  // the field shows 5000 again
  ExpectGolden(refused, 800, 600, "tests/e2e/golden/editors_curve_refused.png");
  ExpectGolden(copied, 800, 600, "tests/e2e/golden/editors_curve.png");
  std::vector<uint32_t> port = Frame(world.File("port.png")), path = Frame(world.File("port_path.png"));
  EXPECT_TRUE(Differs(port, path, 0, 480, 800, 600));
  ExpectGolden(path, 800, 600, "tests/e2e/golden/editors_port_path.png");
}

TEST(EditorsTest, TheSignAndTheRecipeDesignerAnswerTheirControls) {
  GameWorld world;
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  s.Click(kMenuEditors[0], kMenuEditors[1]).Wait(5);
  s.Click(kSign[0], kSign[1]).Wait(10).Capture(world.File("sign.png"));
  // A mark typed at the end of the name; the colour slider half-way round; the next logo.
  s.Click(410, 328).Type("!");
  s.Drag(89, 139, 397).Wait(2);
  s.Click(620, 326).Wait(10).Capture(world.File("sign_changed.png"));
  // The field filled to its 24 characters; then, emptied, filled with wide letters, which fill
  // its width sooner: the count says Full both times.
  s.Click(kSignText[0], kSignText[1]).Type(" and Cocoa").Wait(5).Capture(world.File("sign_full.png"));
  for (int i = 0; i < 24; i++) s.Key(kBackspace);
  s.Type(std::string(24, 'W')).Wait(5).Capture(world.File("sign_wide.png"));
  s.Key(kEscape).Wait(5);
  // The recipe: the next shape, the topping before, then a random design that settles in 2 s;
  // the sweet mirrored on its plate, and back.
  s.Click(kRecipe[0], kRecipe[1]).Wait(10).Capture(world.File("recipe.png"));
  s.Click(298, 139).Click(164, 243).Capture(world.File("recipe_arrows.png"));
  s.Click(504, 491).Wait(120).Capture(world.File("recipe_random.png"));
  s.Click(kRecipeMirror[0], kRecipeMirror[1]).Capture(world.File("recipe_mirrored.png"));
  s.Click(kRecipeMirror[0], kRecipeMirror[1]).Capture(world.File("recipe_unmirrored.png"));
  // A drink: its rows are named for a drink's layers.
  s.Click(kRecipeDrink[0], kRecipeDrink[1]).Wait(2).Capture(world.File("recipe_drink.png"));
  // The keys: the mark, on the row whose arrow was clicked last, goes down a row; Right steps
  // that row's choice as its arrow does.
  s.Key(kKeyDown).Key(kKeyRight).Wait(2).Capture(world.File("recipe_keys.png"));
  s.Key(kEscape).Wait(5).Key(kEscape).Wait(10).Add("close").Wait(30);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  ExpectNoScriptError(world);

  std::vector<uint32_t> sign = Frame(world.File("sign.png")), changed = Frame(world.File("sign_changed.png"));
  EXPECT_TRUE(Differs(sign, changed, 248, 108, 552, 232));
  ExpectGolden(sign, 800, 600, "tests/e2e/golden/editors_sign.png");
  ExpectGolden(changed, 800, 600, "tests/e2e/golden/editors_sign_changed.png");
  std::vector<uint32_t> full = Frame(world.File("sign_full.png")), wide = Frame(world.File("sign_wide.png"));
  const int* count = kSignCount;
  EXPECT_TRUE(Differs(changed, full, count[0], count[1], count[2], count[3]));
  EXPECT_TRUE(Differs(full, wide, count[0], count[1], count[2], count[3]));  // fewer wide letters
  EXPECT_FALSE(Differs(full, wide, kSignFullWord[0], count[1], kSignFullWord[1], count[3]));  // "Full: " in both
  ExpectGolden(full, 800, 600, "tests/e2e/golden/editors_sign_full.png");
  ExpectGolden(wide, 800, 600, "tests/e2e/golden/editors_sign_wide.png");
  std::vector<uint32_t> recipe = Frame(world.File("recipe.png")), arrows = Frame(world.File("recipe_arrows.png")),
                        random = Frame(world.File("recipe_random.png"));
  std::vector<uint32_t> mirrored = Frame(world.File("recipe_mirrored.png")),
                        unmirrored = Frame(world.File("recipe_unmirrored.png"));
  EXPECT_TRUE(Differs(recipe, arrows, 190, 100, 270, 180));   // the shape
  EXPECT_TRUE(Differs(recipe, arrows, 190, 204, 270, 284));   // the topping
  EXPECT_TRUE(Differs(arrows, random, 490, 130, 690, 330));   // the plate
  EXPECT_TRUE(Differs(random, mirrored, 490, 130, 690, 330));  // the sweet turned round
  EXPECT_FALSE(Differs(random, mirrored, 190, 100, 270, 490));  // the layers' own pictures stay
  EXPECT_FALSE(Differs(random, unmirrored, 490, 130, 690, 330));
  ExpectGolden(recipe, 800, 600, "tests/e2e/golden/editors_recipe.png");
  ExpectGolden(random, 800, 600, "tests/e2e/golden/editors_recipe_random.png");
  ExpectGolden(mirrored, 800, 600, "tests/e2e/golden/editors_recipe_mirrored.png");
  std::vector<uint32_t> drink = Frame(world.File("recipe_drink.png"));
  for (int row = 0; row < 4; ++row)  // each row's name
    EXPECT_TRUE(Differs(unmirrored, drink, 40, 128 + row * 104, 140, 152 + row * 104)) << "row " << row;
  ExpectGolden(drink, 800, 600, "tests/e2e/golden/editors_recipe_drink.png");
  // Rows of 104 pixels from y 92, the mark 96 high round each; the row's picture in its middle.
  std::vector<uint32_t> keys = Frame(world.File("recipe_keys.png"));
  auto row = [](int n) { return 92 + n * 104; };
  EXPECT_TRUE(Differs(recipe, arrows, 30, row(0), 378, row(0) + 4));  // the mark left the first row
  EXPECT_TRUE(Differs(drink, keys, 30, row(1), 378, row(1) + 4));     // and the second, for the third
  EXPECT_TRUE(Differs(drink, keys, 30, row(2), 378, row(2) + 4));
  EXPECT_TRUE(Differs(drink, keys, 190, row(2) + 16, 270, row(2) + 80));  // whose choice stepped
  EXPECT_FALSE(Differs(drink, keys, 0, row(0), 400, row(1)));
  EXPECT_FALSE(Differs(drink, keys, 0, row(3) + 2, 400, row(3) + 96));
  ExpectGolden(keys, 800, 600, "tests/e2e/golden/editors_recipe_keys.png");
}

// The shop's sign keeps everything the player set: colour, letter size, the logo's turn, bold
// lettering, the board and the text, through Back, through Escape, and through a new start of
// the game (the save holds it). Bold lettering at the largest size stays inside the board's
// inner border, as the real screen draws it: what the text adds to the blank board lies inside.
// A save whose sign the shop cannot make has the first sign's parts where it fails, noted in
// the log.
TEST(EditorsTest, TheSignKeepsItsWholeDesignAndItsLetteringInsideTheBorder) {
  GameWorld world;
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  s.Click(kMenuEditors[0], kMenuEditors[1]).Wait(5);
  s.Click(kSign[0], kSign[1]).Wait(10).Capture(world.File("first.png"));
  s.Drag(89, 139, 397);    // the colour
  s.Drag(605, 760, 397);   // the letter size, to its largest
  s.Drag(177, 40, 469);    // the logo's size, to nothing: the whole board for the lettering
  s.Add("click signboard").Park().Wait(10);  // the board with the sea-blue border
  s.Click(kSignText[0], kSignText[1]);
  SelectAll(s).Key(kBackspace).Park().Wait(10).Capture(world.File("blank.png"));
  s.Type("Chokladfabrik").Park().Wait(10).Capture(world.File("lettered.png"));
  s.Drag(75, 150, 469);    // the logo back, smaller
  s.Drag(247, 330, 469);   // the logo's turn
  s.Add("click signfont").Park().Wait(10).Capture(world.File("designed.png"));  // bold serif lettering
  s.Add("click signback").Park().Wait(10);
  s.Click(kSign[0], kSign[1]).Wait(10).Capture(world.File("after_back.png"));
  s.Key(kEscape).Wait(5);
  s.Click(kSign[0], kSign[1]).Wait(10).Capture(world.File("after_escape.png"));
  s.Key(kEscape).Wait(5).Key(kEscape).Wait(10).Add("close").Wait(30);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  ExpectNoScriptError(world);
  std::string save = ExpectSaved(world, {"sign.background=s:bg3", "sign.font=s:title.mvec", "sign.text=s:Chokladfabrik",
                                     "sign.textSize=n:115", "sign.logo=s:logo1", "sign.logoA=n:100"});

  // A new start: the sign as it was left.
  Steps again = StartAgainInto(kSign, world.File("after_start.png"));
  HarnessRun second = world.Run(again.text);
  ASSERT_EQ(second.result.status, 0) << second.result.out << world.Log() << second.report;

  constexpr int kBoard[] = {240, 100, 560, 240};
  constexpr int kSliders[] = {40, 352, 760, 500};
  std::vector<uint32_t> first = Frame(world.File("first.png")), designed = Frame(world.File("designed.png"));
  EXPECT_TRUE(Differs(first, designed, kBoard[0], kBoard[1], kBoard[2], kBoard[3]));
  EXPECT_TRUE(Differs(first, designed, kSliders[0], kSliders[1], kSliders[2], kSliders[3]));
  for (const char* name : {"after_back.png", "after_escape.png", "after_start.png"}) {
    std::vector<uint32_t> kept = Frame(world.File(name));
    EXPECT_FALSE(Differs(designed, kept, kBoard[0], kBoard[1], kBoard[2], kBoard[3])) << name;
    EXPECT_FALSE(Differs(designed, kept, kSliders[0], kSliders[1], kSliders[2], kSliders[3])) << name;
    EXPECT_FALSE(Differs(Frame(world.File("after_back.png")), kept, 0, 0, 800, 600)) << name;
  }
  ExpectGolden(Frame(world.File("after_start.png")), 800, 600, "tests/e2e/golden/editors_sign_kept.png");

  // The lettering, bold and at the largest size, the board its own: every pixel it changes on
  // the blank board lies inside the sea-blue border's inside (the line's inner edge 19.5 pixels
  // in from the board's, rounded 12.5 at the corners), a pixel clear of it.
  std::vector<uint32_t> blank = Frame(world.File("blank.png")), lettered = Frame(world.File("lettered.png"));
  int changed = 0;
  for (int y = kBoard[1]; y < kBoard[3]; y++)
    for (int x = kBoard[0]; x < kBoard[2]; x++) {
      if (blank[(size_t)y * 800 + x] == lettered[(size_t)y * 800 + x]) continue;
      changed++;
      const float l = 240 + 19.5f + 1, t = 100 + 19.5f + 1, r = 240 + 300.5f - 1, b = 100 + 120.5f - 1, radius = 11.5f;
      for (auto [px, py] : {std::pair{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}}) {
        const float cx = std::clamp((float)px, l + radius, r - radius), cy = std::clamp((float)py, t + radius, b - radius);
        EXPECT_TRUE(px >= l && px <= r && py >= t && py <= b && std::hypot(px - cx, py - cy) <= radius)
            << "the lettering at " << x << "," << y;
      }
    }
  EXPECT_GT(changed, 500);

  // A save whose sign the shop cannot make: a letter size that is no number, a board it has not.
  save.replace(save.find("sign.textSize=n:115"), 19, "sign.textSize=s:big");
  save.replace(save.find("sign.background=s:bg3"), 21, "sign.background=s:bg9");
  std::ofstream(world.GameFolder() + "/ada.quill3", std::ios::binary) << save;
  HarnessRun third = world.Run(again.text);
  ASSERT_EQ(third.result.status, 0) << third.result.out << world.Log() << third.report;
  std::string log = world.Log();
  for (const char* part : {"textSize", "background"})
    EXPECT_NE(log.find(std::string("The sign's ") + part + " in the save is none the sign shop makes"), std::string::npos)
        << part << "\n" << log;
  // Notes of the log, not errors: nothing on standard error.
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  EXPECT_EQ(third.result.out.find("The sign's"), std::string::npos) << third.result.out;
  std::vector<uint32_t> mended = Frame(world.File("after_start.png"));
  EXPECT_TRUE(Differs(designed, mended, kBoard[0], kBoard[1], kBoard[2], kBoard[3]));
  EXPECT_FALSE(Differs(designed, mended, 64, 352, 520, 420));  // the colour sliders as kept
}

// What "Surprise me" settles on is the player's design, as the arrows' is: a sweet's and a drink's,
// each layer's picture and colour and the mirror, through Back, Escape and a new start (the save
// holds it). A save whose recipe the lab cannot make has the first recipe's parts where it fails,
// each noted in the log.
TEST(EditorsTest, TheRecipeKeepsWhatTheShuffleSettledOn) {
  GameWorld world;
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  s.Click(kMenuEditors[0], kMenuEditors[1]).Wait(5);
  s.Click(kRecipe[0], kRecipe[1]).Wait(10).Capture(world.File("first.png"));
  // The shuffle settles in 2 s (100 frames); then the sweet mirrored.
  s.Click(kRecipeRandom[0], kRecipeRandom[1]).Wait(120);
  s.Click(kRecipeMirror[0], kRecipeMirror[1]).Capture(world.File("sweet.png"));
  s.Add("click recipeback").Park().Wait(10);
  s.Click(kRecipe[0], kRecipe[1]).Wait(10).Capture(world.File("sweet_back.png"));
  // A drink, thrown at random, left with Escape.
  s.Click(kRecipeDrink[0], kRecipeDrink[1]).Wait(2);
  s.Click(kRecipeRandom[0], kRecipeRandom[1]).Wait(120).Capture(world.File("drink.png"));
  s.Key(kEscape).Wait(5);
  s.Click(kRecipe[0], kRecipe[1]).Wait(10).Capture(world.File("drink_escape.png"));
  s.Key(kEscape).Wait(5).Key(kEscape).Wait(10).Add("close").Wait(30);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  ExpectNoScriptError(world);
  std::string save = ExpectSaved(world, {"recipe.type=s:beverage", "recipe.mirrored=b:true"});

  // A new start: the drink as it was left.
  Steps again = StartAgainInto(kRecipe, world.File("drink_start.png"));
  HarnessRun second = world.Run(again.text);
  ASSERT_EQ(second.result.status, 0) << second.result.out << world.Log() << second.report;

  // The rows (each layer's picture in its colour) and the plate.
  constexpr int kRows[] = {24, 84, 384, 524}, kPlate[] = {408, 84, 776, 384};
  std::vector<uint32_t> first = Frame(world.File("first.png")), sweet = Frame(world.File("sweet.png")),
                        drink = Frame(world.File("drink.png"));
  EXPECT_TRUE(Differs(first, sweet, kRows[0], kRows[1], kRows[2], kRows[3]));
  EXPECT_TRUE(Differs(first, sweet, kPlate[0], kPlate[1], kPlate[2], kPlate[3]));
  EXPECT_FALSE(Differs(sweet, Frame(world.File("sweet_back.png")), 0, 0, 800, 600));
  for (const char* name : {"drink_escape.png", "drink_start.png"})
    EXPECT_FALSE(Differs(drink, Frame(world.File(name)), 0, 0, 800, 600)) << name;

  // A save whose recipe the lab cannot make: a type it has not, a colour past its hundred, a
  // picture's place that is no number, a mirror that is no yes or no. The rest stands.
  struct Bad {
    const char* part;
    const char* line;
  };
  const Bad bad[] = {{"type", "recipe.type=s:cake"},
                     {"tint.2", "recipe.tint.2=n:500"},
                     {"choice.3", "recipe.choice.3=s:x"},
                     {"mirrored", "recipe.mirrored=n:1"}};
  for (const Bad& b : bad) {
    const std::string key = std::string(b.line).substr(0, std::string(b.line).find('=') + 1);
    const size_t at = save.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key << "\n" << save;
    save.replace(at + 1, save.find('\n', at + 1) - at - 1, b.line);
  }
  std::ofstream(world.GameFolder() + "/ada.quill3", std::ios::binary) << save;
  HarnessRun third = world.Run(again.text);
  ASSERT_EQ(third.result.status, 0) << third.result.out << world.Log() << third.report;
  std::string log = world.Log();
  for (const Bad& b : bad)
    EXPECT_NE(log.find(std::string("The recipe's ") + b.part + " in the save is none the recipe lab makes"),
              std::string::npos)
        << b.part << "\n" << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  EXPECT_EQ(third.result.out.find("The recipe's"), std::string::npos) << third.result.out;
  std::vector<uint32_t> mended = Frame(world.File("drink_start.png"));
  EXPECT_TRUE(Differs(drink, mended, kRows[0], kRows[1], kRows[2], kRows[3]));
}

// The recipe lab saves the design as it is left: a shuffle's design, Back to the editors, and the
// program killed there (SIGKILL, at a harness `stall`, as a crash or a power cut leaves it);
// started again, the lab shows the design as it was left.
TEST(EditorsTest, TheRecipeLeftWithBackSurvivesAKill) {
  GameWorld world;
  const std::string stall = world.File("never");
  {
    Steps s;
    s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
    s.Click(kMenuEditors[0], kMenuEditors[1]).Wait(5);
    s.Click(kRecipe[0], kRecipe[1]).Wait(10).Capture(world.File("first.png"));
    s.Click(kRecipeRandom[0], kRecipeRandom[1]).Wait(120).Capture(world.File("shuffled.png"));
    s.Add("click recipeback").Park().Wait(10).Locate("editrecipe").Add("stall file " + stall);
    std::unique_ptr<RunningTool> game = world.Start(s.text);
    ASSERT_TRUE(game->WaitForOutput("stall " + stall, PlayedMs(s.text))) << game->Out();
    EXPECT_EQ(game->Out().find("no window"), std::string::npos) << game->Out();
  }  // killed as it stands

  HarnessRun run = world.Run(StartAgainInto(kRecipe, world.File("after_kill.png")).text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  ExpectNoScriptError(world);
  std::vector<uint32_t> shuffled = Frame(world.File("shuffled.png"));
  EXPECT_TRUE(Differs(Frame(world.File("first.png")), shuffled, 0, 0, 800, 600));
  EXPECT_FALSE(Differs(shuffled, Frame(world.File("after_kill.png")), 0, 0, 800, 600));
}

}  // namespace
