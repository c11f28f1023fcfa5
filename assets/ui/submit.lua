-- Sending a score: under a name (kept for the next time; the first time, the player's own) or
-- with an account and its password.
-- The native window sends it, shows "Sending..." meanwhile (SwitchModes) and an error with OK
-- when it fails, and on success closes the dialog with gReturnValue "qualified" or "success",
-- which DoModal hands back.
local setup = loadstring(GetLuaServerSubmitSetupVars(false))
if setup then setup() end

function SwitchModes(waiting)
  EnableWindow("submitform", not waiting)
  EnableWindow("submitconnect", waiting)
end

local function Send()
  SubmitToServer(GetLabel("nameedit"), GetLabel("accountedit"), GetLabel("passedit"),
    GetButtonToggleState("remember"), false)
end

-- Which letters the service takes, said beside the name when a letter was refused or the
-- player's own name could not be offered, until the name and the account are typed anew.
local ownLeftOut = false
local typed = {}

local function ShowLetters()
  EnableWindow("submitletters", true)
end

-- After each key in a field: a refused letter left its text as it was, and the word stays; a
-- change is a name the service takes (the field takes no other), and the word goes, unless the
-- field is emptied while the player's own name stands left out.
local function Follow(field)
  local text = GetLabel(field)
  if text == typed[field] then return end
  typed[field] = text
  EnableWindow("submitletters", ownLeftOut and GetLabel("nameedit") == "")
end

-- Byte entries, not UTF-8 ones: the service takes single-byte names only, so other letters are
-- refused as they are typed, and the screen says which it takes.
local function Field(name, x, y, extra)
  local field = { name = name, x = x + 8, y = y + 2, w = 224, h = 24, length = 32, font = gBodyFont }
  for k, v in pairs(extra or {}) do field[k] = v end
  return Group {
    Bitmap { name = name .. "field", x = x, y = y, image = "ui/kit/textfield.png" },
    TextEdit(field),
  }
end

MakeDialog {
  SetStyle { font = gBodyFont },
  Bitmap { name = "shade", x = 0, y = 0, image = "ui/kit/overlay_modal.png" },
  Panel { name = "submitpanel", x = 160, y = 100, w = 480, h = 400,
    SubmitWindow { name = "submit", x = 0, y = 0, w = 480, h = 400,
      Text { name = "submittitle", x = 0, y = 16, w = 480, h = 40, label = "submit_title", padding = kHAlignCenter,
        font = gTitleFont },
      Text { name = "submitscore", x = 0, y = 60, w = 480, h = 28, padding = kHAlignCenter,
        font = { "fonts/title.mvec", 22, kChocolate } },
      Window { name = "submitform", x = 0, y = 96, w = 480, h = 304,
        Text { name = "namecaption", x = 40, y = 0, w = 240, h = 24, label = "submit_name" },
        Field("nameedit", 40, 28, { onrefused = ShowLetters, onkey = function() Follow("nameedit") end }),
        -- Beside the name, down to the account's row: every letter, digit and sign it names.
        Text { name = "submitletters", x = 288, y = 0, w = 176, h = 100, label = "submit_letters",
          padding = kVAlignCenter, font = { "__DEFAULT", 13, kCherry } },
        Text { name = "orcaption", x = 40, y = 76, w = 240, h = 24, label = "submit_or", font = gSmallFont },
        Text { name = "accountcaption", x = 40, y = 104, w = 150, h = 28, label = "submit_account",
          padding = kVAlignCenter },
        Field("accountedit", 196, 104, { onrefused = ShowLetters, onkey = function() Follow("accountedit") end }),
        Text { name = "passcaption", x = 40, y = 140, w = 150, h = 28, label = "submit_password", padding = kVAlignCenter },
        Field("passedit", 196, 140, { password = true }),
        KitCheck { name = "remember", x = 196, y = 178, text = "submit_remember" },
        KitButton { name = "submittoserver", x = 120, y = 228, size = "s", gold = true, text = "submit_send",
          default = true, command = Send },
        KitButton { name = "submitcancel", x = 260, y = 228, size = "s", text = "submit_cancel", close = true,
          cancel = true },
      },
      Text { name = "submitconnect", x = 40, y = 200, w = 400, h = 40, label = "submit_connect",
        padding = kHAlignCenter + kVAlignCenter },
      Text { name = "submiterror", x = 40, y = 150, w = 400, h = 100, padding = kHAlignCenter + kVAlignCenter,
        font = { "__DEFAULT", 18, kCherry } },
      -- Shown with the form off, so Enter and Escape find this OK alone.
      NoticeOk { name = "submiterrorok", x = 190, y = 300, size = "s", text = "submit_error_ok",
        command = function()
          EnableWindow("submiterror", false)
          EnableWindow("submiterrorok", false)
          SwitchModes(false)
        end },
    },
  },
}
-- In the high-score table's own words: the score is a week's money.
SetLabel("submitscore", PlainText(GetString("submit_score", GetString("score_format", Dollars(gEligibleScore or 0)))))
-- The name the last score went under, else the player's own, unless it has letters beyond the
-- single bytes the service takes (then none, and true: the screen says which letters it takes).
local function StartingName()
  if (gNameEdit or "") ~= "" then return gNameEdit, false end
  local own = ShownName(GetCurrentUserName())
  if string.find(own, "[\192-\255]") then return "", true end
  return string.sub(own, 1, 32), false
end
local startName
startName, ownLeftOut = StartingName()
SetLabel("nameedit", startName)
EnableWindow("submitletters", ownLeftOut)
SetLabel("accountedit", gAccountEdit or "")
typed = { nameedit = GetLabel("nameedit"), accountedit = GetLabel("accountedit") }
SetLabel("passedit", gPassEdit or "")
SetButtonToggleState("remember", gRemember or false)
for _, name in ipairs({ "submitconnect", "submiterror", "submiterrorok" }) do
  EnableWindow(name, false)
end
EnableWindow("submittoserver", startName ~= "" or (gAccountEdit or "") ~= "")
RealSetFocus("nameedit")
