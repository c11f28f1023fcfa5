// The game's text entry inside the real platform, typed into through the window manager as the
// keyboard does: the initial text that goes at the first touch, the width limit, the window it
// enables while it holds a visible character, the script function after each character (once,
// even when it fails in the waiting script) and the one for each character it refused, the
// typing sounds, and a field outside any modal window.
#include "game/shell/custom_text_edit.h"

#include <utility>
#include <vector>

#include "core/base/memory_file.h"
#include "core/base/whole_file.h"
#include "game/shell/game_library.h"
#include "tests/game/shell/shell_fixture.h"

namespace {

class CustomTextEditTest : public ShellFixture {
 protected:
  // A dialog with the field "entry" (keys as given), focused, and the button "ok" it may enable.
  static TCustomTextEdit* Open(const std::string& keys) {
    TWindowManager::Get()->RegisterWindowClass("TextEdit", &TCustomTextEdit::Create);
    Run("PushModal('namedialog') MakeDialog { TextEdit { name = 'entry', x = 10, y = 10, h = 24, length = 30, " +
        keys + " }, Window { name = 'ok', x = 10, y = 50, w = 80, h = 30 } } RealSetFocus('entry')");
    TWindow* w = TWindowManager::Get()->GetTopModal()->FindChild("entry");
    return w && w->IsKindOf(&TCustomTextEdit::Create) ? static_cast<TCustomTextEdit*>(w) : nullptr;
  }
  static void Type(const std::string& text) {
    for (char c : text) Send(kEventChar, (unsigned char)c);
  }
  static void Send(int32_t type, int32_t param = 0, int32_t x = 0, int32_t y = 0) {
    TPlatformEvent e;
    e.type = type;
    e.param = param;
    e.x = x;
    e.y = y;
    TWindowManager::Get()->HandleEvent(e);
  }
  static std::string Text(TCustomTextEdit* edit) {
    TStr text;
    edit->GetText(text);
    return text.c_str();
  }
  // Ctrl+V with the text on the clipboard.
  static void Paste(TPlatform* p, const char* text) {
    ASSERT_TRUE(p->SetClipboardText(text));
    TPlatformEvent paste{};
    paste.type = kEventKeyDown;
    paste.param = 'V';
    paste.modifiers = kModCtrl;
    TWindowManager::Get()->HandleEvent(paste);
  }
  // Ctrl+A, as the keyboard sends it: the key, then the control character.
  static void SelectAll() {
    TPlatformEvent key{};
    key.type = kEventKeyDown;
    key.param = 'A';
    key.modifiers = kModCtrl;
    TWindowManager::Get()->HandleEvent(key);
    Send(kEventChar, 1);
  }
  static bool OkShown() { return TWindowManager::Get()->GetTopModal()->FindChild("ok")->GetFlags() & kWindowEnabled; }
  static void Close() { Run("DoPopModal('namedialog')"); }
};

TEST_F(CustomTextEditTest, AnInitialTextGoesAtTheFirstClickOrKey) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    TCustomTextEdit* edit = Open("w = 200, label = 'Your name', clearinitial = true");
    ASSERT_NE(edit, nullptr);
    edit->SetText("Your name");
    Send(kEventLeftDown, 0, 20, 20);
    Send(kEventLeftUp, 0, 20, 20);
    EXPECT_EQ(Text(edit), "");
    Type("Ada");
    EXPECT_EQ(Text(edit), "Ada");
    Close();
    // A key first: the text goes and the key is typed.
    edit = Open("w = 200, clearinitial = true");
    edit->SetText("Your name");
    Type("B");
    EXPECT_EQ(Text(edit), "B");
    Close();
    // Without the key the initial text stays and typing goes on after it.
    edit = Open("w = 200");
    edit->SetText("Your");
    Type("s");
    EXPECT_EQ(Text(edit), "Yours");
    Close();
  });
}

// The typed line sits in the field's middle from top to bottom, also in a field whose script
// gives only a horizontal alignment; a field the script places at its bottom keeps that.
TEST_F(CustomTextEditTest, TheTypedLineSitsInTheFieldsMiddle) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    const struct {
      const char* keys;
      bool centred;
    } cases[] = {
        {"w = 200", true},
        {"w = 200, padding = kHAlignCenter", true},
        {"w = 200, padding = kVAlignCenter", true},
        {"w = 200, padding = kVAlignBottom", false},
    };
    for (const auto& c : cases) {
      TCustomTextEdit* edit = Open(c.keys);
      ASSERT_NE(edit, nullptr) << c.keys;
      Type("Ada");
      TRect bounds = edit->GetTextBounds();
      ASSERT_GT(bounds.Height(), 0) << c.keys;
      int middle = (bounds.top + bounds.bottom) / 2;
      if (c.centred)
        EXPECT_NEAR(middle, edit->GetHeight() / 2, 1) << c.keys;
      else
        EXPECT_GT(middle, edit->GetHeight() / 2 + 1) << c.keys;
      Close();
    }
  });
}

// Scripts see the field full (IsTextFieldFull) exactly when it refuses the next character, so a
// counter of characters can say so before the length limit is reached.
TEST_F(CustomTextEditTest, AWidthLimitedFieldRefusesCharactersOnceItIsNearlyFull) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    RegisterGameLibrary();
    TCustomTextEdit* edit = Open("w = 80, widthlimited = true");
    ASSERT_NE(edit, nullptr);
    Run("gFull = IsTextFieldFull('entry')");
    EXPECT_EQ(Global("gFull"), "false");
    Type(std::string(29, 'W'));
    std::string typed = Text(edit);
    EXPECT_LT(typed.size(), 29u);  // the length limit would take 29
    EXPECT_GT(typed.size(), 0u);
    EXPECT_LT(edit->GetWidth() - edit->GetTextBounds().Width(), 20 + edit->GetTextBounds().Width() / (int)typed.size());
    Run("gFull = IsTextFieldFull('entry')");
    EXPECT_EQ(Global("gFull"), "true");
    // One character less: there is room again, and the field says so.
    Type("\b");
    Run("gFull = IsTextFieldFull('entry')");
    EXPECT_EQ(Global("gFull"), "false");
    Type("W");
    EXPECT_EQ(Text(edit), typed);
    // Full, and all of it selected: what is typed replaces it, the field asked as it will be.
    SelectAll();
    Type("Ada");
    EXPECT_EQ(Text(edit), "Ada");
    Close();
    edit = Open("w = 80");
    Type(std::string(29, 'W'));
    EXPECT_EQ(Text(edit).size(), 29u);
    Run("gFull = IsTextFieldFull('entry') or IsTextFieldFull('ok') or IsTextFieldFull('nothing')");
    EXPECT_EQ(Global("gFull"), "false");
    Close();
  });
}

TEST_F(CustomTextEditTest, TheNamedWindowShowsOnlyWhileTheFieldHoldsText) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    TCustomTextEdit* edit = Open("w = 200, enablewindow = 'ok'");
    ASSERT_NE(edit, nullptr);
    Run("EnableWindow('ok', false)");
    Type("A");
    EXPECT_TRUE(OkShown());
    Type("b");
    Type("\b");
    EXPECT_TRUE(OkShown());
    Type("\b");
    EXPECT_FALSE(OkShown());
    EXPECT_EQ(Text(edit), "");
    Type("\b");  // nothing left to delete: it stays off
    EXPECT_FALSE(OkShown());
    Type("C");
    EXPECT_TRUE(OkShown());
    Close();
  });
}

// In a UTF-8 field the button follows the characters, not the bytes: Backspace over a two-byte
// last letter turns it off with the text; Delete and a paste that leaves nothing do too.
TEST_F(CustomTextEditTest, TheNamedWindowCountsCharactersAndFollowsDeleteAndPaste) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    TCustomTextEdit* edit = Open("w = 200, utf8 = true, enablewindow = 'ok'");
    ASSERT_NE(edit, nullptr);
    Run("EnableWindow('ok', false)");
    Send(kEventWideChar, 0xEB);  // ë
    EXPECT_EQ(Text(edit), "\xC3\xAB");
    EXPECT_TRUE(OkShown());
    Send(kEventWideChar, 8);
    EXPECT_EQ(Text(edit), "");
    EXPECT_FALSE(OkShown());
    Send(kEventWideChar, 0x416);  // Ж
    Send(kEventWideChar, 0x3A9);  // Ω
    EXPECT_TRUE(OkShown());
    Send(kEventKeyDown, -126);  // Left, Left, then Delete twice
    Send(kEventKeyDown, -126);
    Send(kEventKeyDown, -1);
    EXPECT_TRUE(OkShown());
    Send(kEventKeyDown, -1);
    EXPECT_EQ(Text(edit), "");
    EXPECT_FALSE(OkShown());
    Paste(p, "\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0");  // Жанна
    EXPECT_EQ(Text(edit), "\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0");
    EXPECT_TRUE(OkShown());
    Paste(p, "\t\t");  // nothing is left of it
    EXPECT_EQ(Text(edit), "");
    EXPECT_FALSE(OkShown());
    Close();
  });
}

// Blanks are no text: spaces, a no-break space and characters that draw nothing, typed, left by
// Backspace or Delete or pasted, keep the button off; one visible character turns it on.
TEST_F(CustomTextEditTest, TheNamedWindowStaysOffForBlanksAlone) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    TCustomTextEdit* edit = Open("w = 200, utf8 = true, enablewindow = 'ok'");
    ASSERT_NE(edit, nullptr);
    Run("EnableWindow('ok', false)");
    Type("  ");
    Send(kEventWideChar, 0xA0);
    EXPECT_EQ(Text(edit), "  \xC2\xA0");
    EXPECT_FALSE(OkShown());
    Type("a");
    EXPECT_TRUE(OkShown());
    Type("\b");
    EXPECT_FALSE(OkShown());
    Type("b");
    Send(kEventKeyDown, -126);  // Left, then Delete: the blanks are left
    Send(kEventKeyDown, -1);
    EXPECT_EQ(Text(edit), "  \xC2\xA0");
    EXPECT_FALSE(OkShown());
    Paste(p, "\xE2\x80\x8B \xE3\x80\x80");  // zero-width and ideographic spaces
    EXPECT_EQ(Text(edit), "\xE2\x80\x8B \xE3\x80\x80");
    EXPECT_FALSE(OkShown());
    Paste(p, " Ada ");
    EXPECT_TRUE(OkShown());
    Close();
  });
}

TEST_F(CustomTextEditTest, TheOnKeyFunctionRunsAfterEveryCharacter) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    Run("gKeys = 0 gSeen = ''");
    TCustomTextEdit* edit = Open("w = 200, onkey = function() gKeys = gKeys + 1 gSeen = GetLabel('entry') end");
    ASSERT_NE(edit, nullptr);
    Type("Ad\b");
    EXPECT_EQ(Global("gKeys"), "3");
    EXPECT_EQ(Global("gSeen"), "A");  // it sees the text after the character
    // The keys that change the text without a character (Delete, a paste) are told too; those
    // that change nothing are not.
    Type("da");
    SelectAll();  // its control character counts as a character
    EXPECT_EQ(Global("gKeys"), "6");
    EXPECT_EQ(Global("gSeen"), "Ada");
    Send(kEventKeyDown, -1);  // Delete: the selection goes
    EXPECT_EQ(Global("gKeys"), "7");
    EXPECT_EQ(Global("gSeen"), "");
    Paste(p, "Ada");
    EXPECT_EQ(Global("gKeys"), "8");
    EXPECT_EQ(Global("gSeen"), "Ada");
    Send(kEventKeyDown, -126);  // Left
    EXPECT_EQ(Global("gKeys"), "8");
    Close();
  });
}

// The refusal function runs for each character the player typed that the field did not take:
// a letter beyond a byte entry's single bytes, one past the length limit; not for one it took,
// nor for Enter, Escape or a backspace at the start, which are keys for the dialog.
TEST_F(CustomTextEditTest, TheOnRefusedFunctionRunsForEachCharacterTheFieldDidNotTake) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    struct Case {
      const char* keys;
      std::vector<std::pair<int32_t, int32_t>> typed;  // event type and its character
      const char* refused;
      const char* text;
    } cases[] = {
        {"w = 200, length = 4,", {{kEventChar, 'A'}, {kEventChar, 'd'}, {kEventChar, 'a'}, {kEventChar, 'm'}}, "1", "Ada"},
        {"w = 200,", {{kEventChar, 'A'}, {kEventWideChar, 0xC5}, {kEventChar, 0xC5}, {kEventChar, 's'}}, "2", "As"},
        {"w = 200,", {{kEventChar, 8}, {kEventChar, 13}, {kEventChar, 27}, {kEventChar, 'x'}}, "0", "x"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.keys);
      Run("gRefused = 0");
      TCustomTextEdit* edit = Open(std::string(c.keys) + " onrefused = function() gRefused = gRefused + 1 end");
      ASSERT_NE(edit, nullptr);
      for (const auto& [type, character] : c.typed) Send(type, character);
      EXPECT_EQ(Global("gRefused"), c.refused);
      EXPECT_EQ(Text(edit), c.text);
      Close();
    }
  });
}

// A byte field in the game's body face, as the score dialog's name field: it takes every
// character of plain text from the space to the tilde (letters, digits and signs, all of which
// the face draws), the single bytes the score service takes, and refuses every other letter.
TEST_F(CustomTextEditTest, AByteFieldInTheBodyFaceTakesPlainTextAndRefusesOtherLetters) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    Run("gRefused = 0");
    TCustomTextEdit* edit = Open("w = 200, length = 200, font = { '__DEFAULT', 18, Color(59, 35, 20) },"
                                 " onrefused = function() gRefused = gRefused + 1 end");
    ASSERT_NE(edit, nullptr);
    std::string plain;
    for (int c = 0x20; c <= 0x7E; c++) plain += (char)c;
    Type(plain);
    EXPECT_EQ(Text(edit), plain);
    EXPECT_EQ(Global("gRefused"), "0");
    for (int32_t letter : {0xE9, 0xDF, 0xC5, 0x416, 0x3A9, 0x20AC}) Send(kEventWideChar, letter);
    EXPECT_EQ(Text(edit), plain);
    EXPECT_EQ(Global("gRefused"), "6");
    Close();
  });
}

// While the main script waits for a message it takes the call; a function that fails there
// half-way is not called a second time, and the failure is logged once.
TEST_F(CustomTextEditTest, AnOnKeyFunctionThatFailsInTheWaitingScriptRunsOnce) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    Run("gKeys = 0");
    TCustomTextEdit* edit = Open("w = 200, onkey = function() gKeys = gKeys + 1 error('half-way') end");
    ASSERT_NE(edit, nullptr);
    Script()->DoLuaString("return function() while true do WaitForMessage() end end", -1, 1);
    ASSERT_TRUE(Script()->IsYielded());
    Type("A");
    EXPECT_EQ(Global("gKeys"), "1");
    EXPECT_EQ(Text(edit), "A");
    std::string log = LogText();
    size_t failure = log.find("lua_resume ERROR: ");
    ASSERT_NE(failure, std::string::npos) << log;
    EXPECT_NE(log.find("half-way", failure), std::string::npos) << log;
    EXPECT_EQ(log.find("lua_resume ERROR: ", failure + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua error: "), std::string::npos) << log;  // no second, direct call
    // The script's coroutine is gone: the next key calls the function here.
    Type("b");
    EXPECT_EQ(Global("gKeys"), "2");
    Close();
  });
}

TEST_F(CustomTextEditTest, EachAcceptedCharacterPlaysATypingSoundAndAMissingOneBlocksNothing) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    std::vector<char> click;
    ASSERT_EQ(ReadBoundedFile("vexa/ui_click.ogg", 1 << 20, "Sound file", &click), TBoundedRead::kRead);
    for (const char* name : {"sfx/sfx_typing_01.ogg", "sfx/sfx_typing_02.ogg", "sfx/sfx_typing_03.ogg",
                             "sfx/sfx_typing_04.ogg"})
      RegisterMemoryFile(name, click.data(), (uint32_t)click.size());
    TCustomTextEdit* edit = Open("w = 200, length = 4");
    ASSERT_NE(edit, nullptr);
    int before = DSoundTest::PlayingBufferCount();
    Type("abcdef");  // three fit the limit of 4
    EXPECT_EQ(DSoundTest::PlayingBufferCount(), before + 3);
    Close();
    for (const char* name : {"sfx/sfx_typing_01.ogg", "sfx/sfx_typing_02.ogg", "sfx/sfx_typing_03.ogg",
                             "sfx/sfx_typing_04.ogg"})
      RegisterMemoryFile(name, nullptr, 0);
    edit = Open("w = 200");
    Type("abc");
    EXPECT_EQ(Text(edit), "abc");
    Close();
  });
}

TEST_F(CustomTextEditTest, AFieldOutsideAnyModalWindowStillTypes) {
  RunPlatform("", [&](TPlatform* p) {
    p->SetDisplayMode(800, 600, false);
    TCustomTextEdit* edit = Open("w = 200, enablewindow = 'ok'");
    ASSERT_NE(edit, nullptr);
    // Taken out of its dialog: the window it enables is nowhere to be found.
    edit->GetParent()->RemoveChild(edit);
    EXPECT_TRUE(edit->OnChar('x'));
    EXPECT_TRUE(edit->OnChar('\b'));
    EXPECT_EQ(Text(edit), "");
    delete edit;
    Close();
  });
}

}  // namespace
