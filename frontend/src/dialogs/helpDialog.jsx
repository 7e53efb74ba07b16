// The help dialog ("新手指南"): the three steps of using the program.

import React from "react";
import { ArrowUpRight, Check } from "lucide-react";
import { Modal } from "../components/ui.jsx";
import { useApp } from "../shell/appContext.js";

export const GUIDE_STEPS = Object.freeze([
  {
    title: "选择应用",
    text: "喜欢图形界面可以先试 Codex App（ChatGPT）。选择命令行工具时，我们会自动检查 Node.js 和 npm。",
  },
  {
    title: "配置应用",
    text: "桌面应用安装后，先回到这里配置。登录 Razozuz 或填写已有的 API Key 即可。Codex 两端共用配置。",
  },
  {
    title: "开始使用",
    text: "配置后再打开应用。若应用已在运行，请保存工作，然后点击「立即重启」。命令行工具可点「直接开始使用」，在 Razozuz 工作区里用中文描述需求，也可以选择其他文件夹。",
  },
]);

export function HelpDialog({ close, visit }) {
  return (
    <Modal
      title="新手指南"
      close={close}
      footer={
        <>
          <button type="button" className="link" onClick={() => visit("help")}>
            <span>查看官方文档</span>
            <ArrowUpRight />
          </button>
          <button type="button" className="primary" onClick={close}>
            <Check />
            <span>知道了</span>
          </button>
        </>
      }
    >
      <div className="guide">
        {GUIDE_STEPS.map((step, index) => (
          <div key={step.title}>
            <b>{index + 1}</b>
            <div>
              <strong>{step.title}</strong>
              <p>{step.text}</p>
            </div>
          </div>
        ))}
      </div>
    </Modal>
  );
}

export function HelpDialogView({ close }) {
  const ctx = useApp();
  return <HelpDialog close={close} visit={ctx.visit} />;
}
