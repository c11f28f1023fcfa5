-- A short notice over the screen below: gNoticeTitle and gNoticeText are string-table labels;
-- below them the game's date, as notices in the world are dated, with the day of the business's
-- year it is (the day it opened, June 20, 1946, is its first), unless gNoticeUndated (a notice
-- about the game's files rather than the business). The rule under the title
-- says the notice's tone (gNoticeTone "good": gold). A files notice may name a place
-- (gNoticePlace, a path as it is): it stands under the text, in two lines or up to four if need
-- be, the notice that much taller; a longer one keeps its start and its end (what it names), its
-- middle left out. The click that opened it, doubled, does not close it at once.
local kDoubleClickMs = 150
local kPlaceLines, kPlaceLineChars, kPlaceLineHeight = 4, 44, 20
local opened = CurrentTime()
local weeks = Player.time or 0
local date = gNoticeUndated and "" or GetString("notice_date", Date(weeks), tostring(DayOfYear(weeks) + 1))

-- The place as it fits: whole, or its first and last characters (UTF-8 sequences kept whole)
-- around an ellipsis.
local function ShownPlace(place)
  local keep = kPlaceLines * kPlaceLineChars - 1
  if CharCount(place) <= keep then return place end
  local starts = {}
  for i = 1, string.len(place) do
    local b = string.byte(place, i)
    if b < 128 or b >= 192 then table.insert(starts, i) end
  end
  local head = kPlaceLineChars
  local tail = keep - head
  return string.sub(place, 1, starts[head + 1] - 1) .. "\226\128\166" ..
    string.sub(place, starts[table.getn(starts) - tail + 1])
end

local shownPlace = gNoticePlace and ShownPlace(gNoticePlace)
local room = 0
if shownPlace then
  local lines, n = 2, CharCount(shownPlace)
  while lines < kPlaceLines and n > lines * kPlaceLineChars do lines = lines + 1 end
  room = lines * kPlaceLineHeight
end
local place = gNoticePlace and
  Text { name = "noticeplace", x = 30, y = 152, w = 340, h = room, padding = kHAlignCenter, font = gSmallFont }
MakeDialog {
  SetStyle { font = gBodyFont },
  Bitmap { name = "shade", x = 0, y = 0, image = "ui/kit/overlay_modal.png" },
  Panel { name = "noticepanel", x = 200, y = 190 - room / 2, w = 400, h = 220 + room,
    Text { name = "noticetitle", x = 0, y = 18, w = 400, h = 40, label = gNoticeTitle, padding = kHAlignCenter,
      font = gTitleFont },
    Rectangle { name = "noticerule", x = 100, y = 60, w = 200, h = 2, color = { 0.42, 0.24, 0.15, 0.5 } },
    Text { name = "noticetext", x = 30, y = 68, w = 340, h = 80, label = gNoticeText, padding = kHAlignCenter,
      font = gBodyFont },
    -- As wide as the date, set at the text's left edge.
    TightText { name = "noticedate", x = 30, y = 132, w = 340, h = 22, label = "#" .. date, font = gSmallFont },
    NoticeOk { name = "noticeok", x = 120, y = 160 + room, text = "notice_ok", command = function()
        if CurrentTime() - opened >= kDoubleClickMs then CloseWindow() end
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
