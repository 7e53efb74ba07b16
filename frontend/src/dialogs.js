// The dialog views of the root, by dialog kind. A kind that has no view here
// is not available in this version of the page: asking for it shows a notice
// instead of an empty dialog.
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

export const NOT_READY_MESSAGE = "该功能即将开放，敬请期待。";
