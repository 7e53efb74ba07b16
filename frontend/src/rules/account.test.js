import { describe, expect, it } from "vitest";
import { canSubmitLogin, passwordProblem, phoneProblem } from "./account.js";

describe("what the login form asks to change before it sends anything", () => {
  const DIGITS = "请输入 11 位手机号码，不含空格。";
  it.each([
    ["a number of 11 digits starting with 1", "13800138000", ""],
    ["nothing typed", "", "请输入手机号码。"],
    ["ten digits", "1380013800", DIGITS],
    ["twelve digits", "138001380001", DIGITS],
    ["a space inside", "138 0013 8000", DIGITS],
    ["surrounding spaces", " 13800138000 ", DIGITS],
    ["a country code", "+8613800138000", DIGITS],
    ["full-width digits", "１３８００１３８０００", DIGITS],
    ["11 digits starting with 2", "23800138000", "手机号码应以 1 开头，请检查后重新输入。"],
  ])("%s", (_, phone, problem) => {
    expect(phoneProblem(phone)).toBe(problem);
    expect(canSubmitLogin(phone, "secret")).toBe(problem === "");
  });

  it("asks for the password, and sends only with both", () => {
    expect(passwordProblem("")).toBe("请输入 Razozuz 登录密码。");
    expect(passwordProblem("x")).toBe("");
    expect(canSubmitLogin("13800138000", "")).toBe(false);
  });
});
