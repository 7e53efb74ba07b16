// The style sheet is plain CSS: rules sit at the top level or directly inside
// an at-rule. A rule left open (say, by a merge that joins two blocks) would
// swallow the rules after it as nested ones, which browsers accept silently.

import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

const CSS = readFileSync(new URL("./styles.css", import.meta.url), "utf8");

// Every rule block with its line and the chain of preludes around it.
function blocks(text) {
  const found = [];
  const stack = [];
  let prelude = "";
  let line = 1;
  const source = text.replace(/\/\*[\s\S]*?\*\//g, (comment) => comment.replace(/[^\n]/g, " "));
  for (const char of source) {
    if (char === "\n") line += 1;
    if (char === "{") {
      const head = prelude.trim();
      found.push({ head, line, outer: stack.map((entry) => entry.head) });
      stack.push({ head, line });
      prelude = "";
    } else if (char === "}") {
      if (stack.length === 0) throw new Error(`unmatched "}" on line ${line}`);
      stack.pop();
      prelude = "";
    } else if (char === ";") {
      prelude = "";
    } else {
      prelude += char;
    }
  }
  if (stack.length > 0) throw new Error(`"${stack[stack.length - 1].head}" on line ${stack[stack.length - 1].line} is never closed`);
  return found;
}

describe("styles.css", () => {
  it("closes every block and nests rules only inside at-rules", () => {
    const nested = blocks(CSS)
      .filter((block) => block.outer.length > 0)
      .filter((block) => {
        const parent = block.outer[block.outer.length - 1];
        // Keyframe selectors live inside @keyframes; other rules inside @media or @supports.
        return !/^@(media|supports|keyframes|container|layer)\b/.test(parent) || block.outer.length > 1;
      })
      .map((block) => `${block.line}: ${block.head}`);
    expect(nested).toEqual([]);
  });

  it("finds the rule that was left open", () => {
    expect(() => blocks(".a {\n  color: red;\n\n.b {\n  color: blue;\n}\n")).toThrow('".a" on line 1 is never closed');
    const joined = blocks(".a {\n.b { color: blue; }\n}\n");
    expect(joined.filter((block) => block.outer.length > 0).map((block) => block.head)).toEqual([".b"]);
  });
});
