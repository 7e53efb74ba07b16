// The dialog views of the root, by dialog kind.

import { AccountDialogView } from "./accountDialog.jsx";
import { ConfigDialogView } from "./configureDialog.jsx";
import { HelpDialogView } from "./helpDialog.jsx";
import { InstallDialog } from "./installDialog.jsx";
import { LaunchDialog } from "./launchDialog.jsx";
import { AppDetailsDialog, RestartDialog, RestoreDialog } from "./appDialogs.jsx";
import { SelfUpdateDialogView } from "./selfUpdateDialog.jsx";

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
