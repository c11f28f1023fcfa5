-- A short notice over the screen below: gNoticeTitle and gNoticeText are string-table labels;
-- below them the game's date, as notices in the world are dated, with the day of the business's
-- year it is (the day it opened, June 20, 1946, is its first), unless gNoticeUndated (a notice
-- about the game's files rather than the business). The rule under the title
-- says the notice's tone (gNoticeTone "good": gold). A files notice may name a place
-- (gNoticePlace, a path as it is): it stands under the text, in two lines or up to four if need
-- be, the notice that much taller; a longer one keeps its start and its end (what it names), its
-- middle left out. A text longer than its box of four lines (three above the date) makes the
-- notice taller too, as far as the text is laid out (TextHeight): what stands below it goes down
-- with it, the notice centred on the screen as ever. One too long for the screen shows as much of
-- its text as the screen's height leaves room for, and the log says so. The click that opened
-- it, doubled, does not close it at once.
local kDoubleClickMs = 150
local kPlaceLines, kPlaceLineChars, kPlaceLineHeight = 4, 44, 20
local kTextTop, kTextWidth, kTextRoom, kDateTop, kDateGap = 68, 340, 80, 132, 10
local kPanelHeight = 220
local opened = CurrentTime()

-- The milliseconds since the notice opened: the clock is 32 bits, counted from the system's start,
-- and wraps after 49.7 days, so a difference below 0 is one across the wrap.
local function SinceOpened()
  local since = CurrentTime() - opened
  if since < 0 then since = since + 4294967296 end
  return since
end
local weeks = Player.time or 0
local date = gNoticeUndated and "" or GetString("notice_date", Date(weeks), tostring(DayOfYear(weeks) + 1))

local shownPlace = gNoticePlace and ShownPath(gNoticePlace, kPlaceLines, kPlaceLineChars)
local room = 0
if shownPlace then
  local lines, n = 2, CharCount(shownPlace)
  while lines < kPlaceLines and n > lines * kPlaceLineChars do lines = lines + 1 end
  -- Letters wider than most take more lines than their count says.
  room = TextRoom("#" .. PlainText(shownPlace), gSmallFont, kTextWidth, lines * kPlaceLineHeight)
end

-- The text's box: four lines of the body font, three above the date. A longer text makes it
-- taller, and what stands below it (the date, the place, OK) goes down as far, while the screen
-- has room.
local box = gNoticeUndated and kTextRoom or kDateTop - kDateGap - kTextTop
local grow = GrowthOnScreen("notice " .. tostring(gNoticeTitle), kPanelHeight + room,
  TextRoom(gNoticeText, gBodyFont, kTextWidth, box) - box)
local height = kPanelHeight + room + grow

local place = gNoticePlace and
  Text { name = "noticeplace", x = 30, y = 152 + grow, w = kTextWidth, h = room, padding = kHAlignCenter,
    font = gSmallFont }
MakeDialog {
  SetStyle { font = gBodyFont },
  Bitmap { name = "shade", x = 0, y = 0, image = "ui/kit/overlay_modal.png" },
  Panel { name = "noticepanel", x = 200, y = Floor((kScreenHeight - height) / 2), w = 400, h = height,
    Text { name = "noticetitle", x = 0, y = 18, w = 400, h = 40, label = gNoticeTitle, padding = kHAlignCenter,
      font = gTitleFont },
    Rectangle { name = "noticerule", x = 100, y = 60, w = 200, h = 2, color = { 0.42, 0.24, 0.15, 0.5 } },
    Text { name = "noticetext", x = 30, y = kTextTop, w = kTextWidth, h = box + grow,
      label = gNoticeText, padding = kHAlignCenter, font = gBodyFont },
    -- As wide as the date, set at the text's left edge.
    TightText { name = "noticedate", x = 30, y = kDateTop + grow, w = 340, h = 22, label = "#" .. date,
      font = gSmallFont },
    NoticeOk { name = "noticeok", x = 120, y = 160 + room + grow, text = "notice_ok", command = function()
        if SinceOpened() >= kDoubleClickMs then CloseWindow() end
      end },
    place,
  },
}
if gNoticeTone == "good" then
  SetRectangleColor("noticerule", { 0.88, 0.71, 0.23, 1 })
else
  SetRectangleColor("noticerule", { 0.42, 0.24, 0.15, 0.5 })
end
if place then SetLabel("noticeplace", PlainText(shownPlace)) end
