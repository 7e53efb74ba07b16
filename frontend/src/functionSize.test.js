// Keeps every function of the page's modules short enough to read in one go:
// a component, hook or helper longer than MAX_FUNCTION_LINES is split along
// its seams (a hook for its state and effects, view components for its
// views, a pure helper in the module's rules file).

import { readFileSync, readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { join } from "node:path";
import { parse } from "@babel/parser";
import { describe, expect, it } from "vitest";

export const MAX_FUNCTION_LINES = 80;

const SOURCE_DIR = fileURLToPath(new URL(".", import.meta.url));

const FUNCTION_TYPES = new Set([
  "FunctionDeclaration",
  "FunctionExpression",
  "ArrowFunctionExpression",
  "ObjectMethod",
  "ClassMethod",
  "ClassPrivateMethod",
]);

// Every module of the page's source, tests left out.
function sourceModules(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) found.push(...sourceModules(path));
    else if (/\.(js|jsx)$/.test(entry.name) && !/\.test\.(js|jsx)$/.test(entry.name)) found.push(path);
  }
  return found.sort();
}

// The name a reader would look for: the declared name, or the variable,
// property or method the function is assigned to.
function functionName(node, parent) {
  if (node.id && node.id.name) return node.id.name;
  if (node.key) return node.key.name || String(node.key.value);
  if (parent && parent.type === "VariableDeclarator" && parent.id.type === "Identifier") return parent.id.name;
  if (parent && (parent.type === "ObjectProperty" || parent.type === "ClassProperty") && parent.key) {
    return parent.key.name || String(parent.key.value);
  }
  if (parent && parent.type === "CallExpression" && parent.callee.type === "Identifier") {
    return `(function passed to ${parent.callee.name})`;
  }
  return "(anonymous function)";
}

// [{ name, line, lines }] of every function in `text`, nested ones included.
export function functionSpans(text) {
  const ast = parse(text, { sourceType: "module", plugins: ["jsx"] });
  const spans = [];
  function walk(node, parent) {
    if (!node || typeof node.type !== "string") return;
    if (FUNCTION_TYPES.has(node.type)) {
      spans.push({
        name: functionName(node, parent),
        line: node.loc.start.line,
        lines: node.loc.end.line - node.loc.start.line + 1,
      });
    }
    for (const [key, value] of Object.entries(node)) {
      if (key === "loc" || key === "leadingComments" || key === "trailingComments") continue;
      if (Array.isArray(value)) value.forEach((child) => walk(child, node));
      else if (value && typeof value === "object") walk(value, node);
    }
  }
  walk(ast.program, null);
  return spans;
}

describe("function length", () => {
  it("measures declarations, arrows, methods and nested functions", () => {
    const text = [
      "export function outer() {",
      "  const inner = () => {",
      "    return 1;",
      "  };",
      "  return { method() { return <b>{inner()}</b>; } };",
      "}",
    ].join("\n");
    expect(functionSpans(text)).toEqual([
      { name: "outer", line: 1, lines: 6 },
      { name: "inner", line: 2, lines: 3 },
      { name: "method", line: 5, lines: 1 },
    ]);
  });

  it(`keeps every function of src/ within ${MAX_FUNCTION_LINES} lines`, () => {
    const modules = sourceModules(SOURCE_DIR);
    expect(modules.length).toBeGreaterThan(10);
    const tooLong = [];
    for (const path of modules) {
      const file = path.slice(SOURCE_DIR.length);
      for (const span of functionSpans(readFileSync(path, "utf8"))) {
        if (span.lines > MAX_FUNCTION_LINES) tooLong.push(`${file}:${span.line} ${span.name} (${span.lines} lines)`);
      }
    }
    expect(tooLong, `functions over ${MAX_FUNCTION_LINES} lines`).toEqual([]);
  });
});
