-- The name entry for a new player (gNameMode "new", or "first" at the first start, which cannot
-- be cancelled) or the current player's new name ("rename"). OK shows only while the field holds
-- a visible character; blanks around a name are no part of it, and a name of blanks alone is none.
-- A name already in use is refused with a line in red, and so is a key that leaves the name blank
-- (Enter on an empty field among them: OK waits for a name). Names take letters of any script (a
-- UTF-8 entry), up to kNameLength of them or as many as fill the field; the count under the field
-- says so, and Full once it takes no more. Returns the name, or nil.
local mode = gNameMode or "new"
local titles = { first = "name_title_first", new = "name_title_new", rename = "name_title_rename" }
local kNameLength = 20

local function ShowCount()
  ShowCharCount("nameentry", "namecount", kNameLength, "name_count", "name_full")
end

-- After each key: the count, and why OK does nothing while the name is blank.
local function Typed()
  local text = GetLabel("nameentry")
  ShowCount()
  SetLabel("nameinuse", TrimBlanks(text) == "" and PlainText(GetString("name_blank")) or "")
end

local function Accept()
  local name = TrimBlanks(GetLabel("nameentry"))
  if name == "" then
    return
  end
  if IsNameInUse(name) and not (mode == "rename" and name == GetCurrentUserName()) then
    SetLabel("nameinuse", PlainText(GetString("name_in_use")))
    return
  end
  CloseWindow(name)
end

MakeDialog {
  SetStyle { font = gBodyFont },
  mode == "first" and Backdrop("ui/kit/backdrop_menu.png") or Group {},
  Bitmap { name = "shade", x = 0, y = 0, image = "ui/kit/overlay_modal.png" },
  Panel { name = "namepanel", x = 190, y = 180, w = 420, h = 240,
    Text { name = "nametitle", x = 0, y = 16, w = 420, h = 40, label = titles[mode], padding = kHAlignCenter,
      font = gTitleFont },
    Text { name = "nameprompt", x = 30, y = 70, w = 360, h = 24, label = "name_prompt", font = gBodyFont },
    Bitmap { name = "namefield", x = 30, y = 100, image = "ui/kit/textfield_wide.png" },
    TextEdit { name = "nameentry", x = 38, y = 102, w = 344, h = 24, length = kNameLength, widthlimited = true,
      utf8 = true, enablewindow = "nameok", font = gBodyFont, onkey = Typed },
    Text { name = "namecount", x = 190, y = 130, w = 200, h = 18, padding = kHAlignRight, font = { "__DEFAULT", 14, kChocolate } },
    Text { name = "nameinuse", x = 30, y = 148, w = 360, h = 24, font = { "__DEFAULT", 16, kCherry } },
    KitButton { name = "nameok", canDisable = true, x = mode == "first" and 160 or 90, y = 180, size = "s", gold = true,
      text = "name_ok", default = true, command = Accept },
    mode ~= "first" and KitButton { name = "namecancel", x = 230, y = 180, size = "s", text = "name_cancel",
      cancel = true, command = function() CloseWindow() end } or Group {},
  },
}
if mode == "rename" then
  SetLabel("nameentry", TrimBlanks(GetCurrentUserName()))
end
EnableWindow("nameok", TrimBlanks(GetLabel("nameentry")) ~= "")
ShowCount()
RealSetFocus("nameentry")
