-- The ledger's screen: the ledger over the screen it was opened from (gLedgerView says which:
-- "mapview" or "portview"), filled in afresh. Closes with where the ledger's switch leads, or nil.
MakeDialog {
  Bitmap { name = "shade", x = 0, y = 0, image = "ui/kit/overlay_modal.png" },
}
GrabLedger()
UpdateLedger("all")
UpdateLedger(gLedgerView)
-- The quest under way with its badge; a delivered one leaves the list, and its badge with it.
local quest = CurrentQuest()
LedgerQuest(quest and (Player.questTitle or "") or GetString("ledger_no_quest"), quest ~= nil)
if quest and QuestMet() then
  -- The badge flashes once, when the quest's goal is first met.
  if Player.questFlashed then
    SetLedgerQuestIndicator("on")
  else
    Player.questFlashed = true
    SetLedgerQuestIndicator("off")
    SetLedgerQuestIndicator("flash")
  end
elseif quest then
  SetLedgerQuestIndicator("off")
end
AnimateProduction()
