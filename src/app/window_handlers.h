#pragma once

namespace marlix {

class Session;

// The main window's handlers that are not part of the run itself.
void lblHidden_DblClick(Session& s);
void lblHidden2_DblClick(Session& s);
void lblResults_Click(Session& s, int index);
void mnuHelp_Click(Session& s);
void mnuAbout_Click(Session& s);
void mnuAdvanced_Click(Session& s);
void mnuTrend_Click(Session& s);
void cmdView_Click(Session& s);

}  // namespace marlix
