-- Told at start when the preferences file was not read whole (gPrefsTrouble, GetPrefsTrouble's
-- answer). There but not to be read ("denied", "folder", "notfile", "error"): the players could not
-- be loaded, and nothing is written over that file while it cannot be read; its place
-- (gUnreadablePrefs) is shown.
-- Damaged ("damaged", "empty", "notkept"), or larger than the game reads of it ("large",
-- "large_notkept"): what was wrong, the copy kept of it and its place, and what the game goes on
-- with (the players it still holds, the one who played, or a new name).
-- A link to a file that is not there ("link") or one that loops ("loop"): the link kept aside and
-- its place, and a new name asked; or, when it could not be moved, left alone as a file that
-- cannot be read is.
-- OK goes on. The text and the place take the lines they are laid out in (the place up to four,
-- a longer one with its middle left out), the panel growing with them, centred on the screen.
local kTextWidth, kTextRoom, kPathRoom, kPathLines, kPathLineChars = 480, 96, 40, 4, 60
local kPanelHeight = 280
local trouble = gPrefsTrouble or "denied"
local title, text, path
local link = trouble == "link" or trouble == "loop"
local large = trouble == "large" or trouble == "large_notkept"
if link and GetPrefsCopy() == "" then
  title = "prefs_unreadable_title"
  text = GetString("prefs_" .. trouble .. "_notkept")
  path = gUnreadablePrefs
elseif trouble == "damaged" or trouble == "empty" or trouble == "notkept" or large or link then
  local copy = GetPrefsCopy()
  local goesOn = "prefs_goes_on"
  if GetNumUsers() == 0 then
    goesOn = "prefs_goes_on_name"
  elseif GetCurrentUser() < 0 then
    goesOn = "prefs_goes_on_choose"
  end
  title = link and "prefs_unreadable_title" or large and "prefs_large_title" or "prefs_damaged_title"
  text = GetString("prefs_" .. trouble, (string.gsub(copy, "^.*/", ""))) .. " " .. GetString(goesOn)
  path = copy
else
  title = "prefs_unreadable_title"
  text = GetString("prefs_unreadable_text", GetString("file_trouble_" .. trouble))
  path = gUnreadablePrefs
end
local shownText = PlainText(text)
local shownPath = PlainText(ShownPath(path or "", kPathLines, kPathLineChars))
local pathRoom = TextRoom("#" .. shownPath, gSmallFont, kTextWidth, kPathRoom)
local textGrow = GrowthOnScreen("notice of the players' file", kPanelHeight + pathRoom - kPathRoom,
  TextRoom("#" .. shownText, gBodyFont, kTextWidth, kTextRoom) - kTextRoom)
local grow = textGrow + pathRoom - kPathRoom
local height = kPanelHeight + grow
MakeDialog {
  SetStyle { font = gBodyFont },
  Backdrop("ui/kit/backdrop_menu.png"),
  Bitmap { name = "shade", x = 0, y = 0, image = "ui/kit/overlay_modal.png" },
  Panel { name = "prefspanel", x = 130, y = Floor((kScreenHeight - height) / 2), w = 540, h = height,
    Text { name = "prefstitle", x = 0, y = 16, w = 540, h = 40, label = title,
      padding = kHAlignCenter, font = gTitleFont },
    Text { name = "prefstext", x = 30, y = 64, w = kTextWidth, h = kTextRoom + textGrow, font = gBodyFont },
    Text { name = "prefspath", x = 30, y = 164 + textGrow, w = kTextWidth, h = pathRoom, font = gSmallFont },
    NoticeOk { name = "prefsok", x = 190, y = 218 + grow, text = "prefs_unreadable_ok",
      command = function() CloseWindow() end },
  },
}
SetLabel("prefstext", shownText)
SetLabel("prefspath", shownPath)
