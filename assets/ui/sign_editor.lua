-- The shop's sign: a board, a logo and a line of text. The sliders colour and size the text
-- and size, turn and fade the logo; the buttons step through the boards, logos and letters.
-- The text wraps on the board beside the logo and shrinks where the size asked would spill.
-- The design is the player's and goes with their game (Player.sign, in the save): board, logo,
-- lettering, text, the text's colour and size, the logo's size, turn and fade, every change kept
-- at once and saved as the screen closes. Where the text and logo sit is this screen's layout.
local kLayout = { textX = -129, textY = -100, logoX = -104, logoY = 0 }
local kFirstSign = { background = "bg2", logo = "logo1", font = "fertigo.mvec", text = "Mara's Sweets",
  textH = 42, textS = 70, textV = 95, textSize = 26, logoScale = 80, logoR = 0, logoA = 100 }
local kChoices = {
  background = { "bg1", "bg2", "bg3" },
  logo = { "logo1", "logo2", "logo3" },
  font = { "fertigo.mvec", "title.mvec", "serif.mvec" },
}
-- The numbers the sliders set, each from its slider's left end to its right.
local kRanges = { textH = { 0, 360 }, textS = { 0, 100 }, textV = { 0, 100 }, textSize = { 15, 115 },
  logoScale = { 0, 100 }, logoR = { 0, 100 }, logoA = { 0, 100 } }
-- The field takes this many characters; the count over its end says how many it holds, and
-- Full once it takes no more: at that many, or sooner when wide letters fill its width.
local kSignLength = 24

-- The first n characters of the text.
local function FirstChars(text, n)
  local count = 0
  for i = 1, string.len(text) do
    local b = string.byte(text, i)
    if b < 128 or b >= 192 then
      count = count + 1
      if count > n then return string.sub(text, 1, i - 1) end
    end
  end
  return text
end

local function Fits(key, value)
  if kRanges[key] then
    -- Not a number, or out of the slider's reach (NaN is neither above nor below).
    return type(value) == "number" and value >= kRanges[key][1] and value <= kRanges[key][2]
  end
  if kChoices[key] then
    for _, name in ipairs(kChoices[key]) do
      if name == value then return true end
    end
    return false
  end
  return type(value) == "string"
end

-- The player's design from their game, part by part: a game from before signs were kept has
-- none (the first sign stands), and a part the sign shop cannot make is said in the log and
-- replaced by the first sign's.
local function KeptDesign()
  local kept = type(Player.sign) == "table" and Player.sign or {}
  local design = {}
  for key, first in pairs(kFirstSign) do
    local value = kept[key]
    if value ~= nil and not Fits(key, value) then
      LogNote("The sign's " .. key .. " in the save is none the sign shop makes; the first sign's stands in")
      value = nil
    end
    if value == nil then value = first end
    design[key] = value
  end
  design.text = FirstChars(design.text, kSignLength)
  Player.sign = design
  return design
end

local design = KeptDesign()

-- What the editor builds: the design on this screen's layout, its text as typed (markup's own
-- characters shown as they are).
local function SignTable()
  local t = {}
  for key, value in pairs(design) do t[key] = value end
  for key, value in pairs(kLayout) do t[key] = value end
  t.text = PlainText(design.text)
  return t
end

-- A slider has moved: the design takes what the editor made of it.
local function KeepSliders()
  for key in pairs(kRanges) do design[key] = GetSignValue(key) end
end

local kSetters = {
  background = function(name) SetBackground(name) end,
  logo = function(name) SetLogo(name) end,
  font = function(name) SetFont(name) end,
}

-- The next choice of a part, round the list.
local function Step(part)
  local list, at = kChoices[part], 1
  for i, name in ipairs(list) do
    if name == design[part] then at = i end
  end
  design[part] = list[Mod(at, table.getn(list)) + 1]
  kSetters[part](design[part])
end

local function ShowSignCount()
  ShowCharCount("signtext", "signtextcount", kSignLength, "sign_text_count", "sign_text_full")
end

-- The sign shows what was typed as it stands.
local function TypedText()
  design.text = GetLabel("signtext")
  SetText(PlainText(design.text))
  ShowSignCount()
end

-- A slider under its label, set where the design's value lies in its range.
local function Control(name, label, x, y)
  local range = kRanges[name]
  return Group {
    Text { name = name .. "text", x = x, y = y, w = 150, h = 20, label = label, font = gSmallFont },
    KitSlider { name = name, x = x, y = y + 22, w = 150, h = 22,
      value = (design[name] - range[1]) / (range[2] - range[1]) },
  }
end

-- Leaving (Back or Escape): the design is saved with the game.
local function Leave()
  if SaveProgress then SaveProgress() end
end

MakeDialog {
  SetStyle { font = gBodyFont },
  Backdrop("ui/kit/backdrop_screen.png"),
  SignEditor { name = "signeditor", x = 0, y = 0, w = 800, h = 600, sign = SignTable(), signx = 400, signy = 170,
    onchange = KeepSliders,
    Panel { name = "signtitlepanel", x = 240, y = 12, w = 320, h = 48,
      Text { name = "signtitle", x = 0, y = 4, w = 320, h = 40, label = "sign_title", padding = kHAlignCenter,
        font = gTitleFont },
    },
    Panel { name = "signcontrols", x = 40, y = 272, w = 720, h = 312,
      Text { name = "signtextcaption", x = 24, y = 16, w = 200, h = 24, label = "sign_text" },
      Text { name = "signtextcount", x = 196, y = 18, w = 184, h = 22, padding = kHAlignRight, font = gSmallFont },
      Bitmap { name = "signtextfield", x = 24, y = 42, image = "ui/kit/textfield_wide.png" },
      TextEdit { name = "signtext", x = 32, y = 44, w = 344, h = 24, length = kSignLength, widthlimited = true, utf8 = true,
        onkey = TypedText },
      KitButton { name = "signboard", x = 420, y = 38, size = "s", text = "sign_board",
        command = function() Step("background") end },
      KitButton { name = "signlogo", x = 530, y = 38, size = "s", text = "sign_logo",
        command = function() Step("logo") end },
      Control("textH", "sign_hue", 24, 92),
      Control("textS", "sign_saturation", 196, 92),
      Control("textV", "sign_value", 368, 92),
      Control("textSize", "sign_size", 540, 92),
      Control("logoScale", "sign_logo_size", 24, 164),
      Control("logoR", "sign_logo_turn", 196, 164),
      Control("logoA", "sign_logo_opacity", 368, 164),
      KitButton { name = "signfont", x = 566, y = 180, size = "s", text = "sign_font",
        command = function() Step("font") end },
      KitButton { name = "signback", x = 280, y = 252, size = "m", gold = true, text = "editors_back",
        close = true, cancel = true, command = Leave },
    },
  },
}
SetLabel("signtext", design.text)
ShowSignCount()
