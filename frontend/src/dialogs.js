// The dialog views of the root, by dialog kind.

import { AccountDialogView } from "./account.jsx";
import { ConfigDialogView } from "./configureDialog.jsx";
import { HelpDialogView } from "./helpDialog.jsx";
import { InstallDialog } from "./InstallDialog.jsx";
import { LaunchDialog } from "./LaunchDialog.jsx";
import { AppDetailsDialog, RestartDialog, RestoreDialog } from "./appDialogs.jsx";
import { SelfUpdateDialogView } from "./updatesPage.jsx";

export const DIALOG_VIEWS = Object.freeze({
  install: InstallDialog,
  restart: RestartDialog,
  details: AppDetailsDialog,
  restore: RestoreDialog,
  launch: LaunchDialog,
  config: ConfigDialogView,
  user: AccountDialogView,
  help: HelpDialogView,
  self: SelfUpdateDialogView,
});
