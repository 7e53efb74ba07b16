// The dialog views of the root, by dialog kind. A kind that has no view here
// is not available in this version of the page: asking for it shows a notice
// instead of an empty dialog.
export const DIALOG_VIEWS = Object.freeze({});

export const NOT_READY_MESSAGE = "该功能即将开放，敬请期待。";
