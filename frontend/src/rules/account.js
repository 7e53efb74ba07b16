// The login form's rules: when a phone number and a password may be sent, and what to change
// before they may.

export const PHONE_PATTERN = "1[0-9]{10}";
const PHONE = new RegExp(`^(?:${PHONE_PATTERN})$`);

// What to change in the phone number before the form may be sent, or "" when it may. The
// browser's own bubble for a failed pattern names no rule a person can act on (and speaks
// English under another locale).
export function phoneProblem(phone) {
  const text = typeof phone === "string" ? phone : "";
  if (text === "") return "请输入手机号码。";
  if (PHONE.test(text)) return "";
  if (/^[0-9]{11}$/.test(text)) return "手机号码应以 1 开头，请检查后重新输入。";
  return "请输入 11 位手机号码，不含空格。";
}

export function passwordProblem(password) {
  return typeof password === "string" && password !== "" ? "" : "请输入 Razozuz 登录密码。";
}

// Whether the form may be sent: both fields filled and the number, as typed,
// matching the pattern as a whole (the browser's own validation says the same).
export function canSubmitLogin(phone, password) {
  return phoneProblem(phone) === "" && passwordProblem(password) === "";
}
