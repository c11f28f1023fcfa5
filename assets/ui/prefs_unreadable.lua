-- Told at start when the preferences file is there but the game may not read it (gUnreadablePrefs,
-- its place on the disk): the players could not be loaded, and nothing is written over that file
-- while it cannot be read. OK goes on without them.
MakeDialog {
  SetStyle { font = gBodyFont },
  Backdrop("ui/kit/backdrop_menu.png"),
  Bitmap { name = "shade", x = 0, y = 0, image = "ui/kit/overlay_modal.png" },
  Panel { name = "prefspanel", x = 130, y = 160, w = 540, h = 280,
    Text { name = "prefstitle", x = 0, y = 16, w = 540, h = 40, label = "prefs_unreadable_title",
      padding = kHAlignCenter, font = gTitleFont },
    Text { name = "prefstext", x = 30, y = 64, w = 480, h = 96, label = "prefs_unreadable_text", font = gBodyFont },
    Text { name = "prefspath", x = 30, y = 164, w = 480, h = 40, font = gSmallFont },
    NoticeOk { name = "prefsok", x = 190, y = 218, text = "prefs_unreadable_ok", command = function() CloseWindow() end },
  },
}
SetLabel("prefspath", PlainText(gUnreadablePrefs or ""))
