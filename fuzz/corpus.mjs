// Writes the starting corpus of every fuzz target into OUT/<target>/: the hand-made seeds of
// fuzz/seeds/ and inputs taken from the public test suites in tests/data.
//   node fuzz/corpus.mjs OUT
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync, copyFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = process.argv[2];
if (!out) throw new Error("usage: node fuzz/corpus.mjs OUT");
const data = join(root, "tests", "data");

const counts = {};
function put(target, name, bytes) {
  const dir = join(out, target);
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), bytes);
  counts[target] = (counts[target] ?? 0) + 1;
}

function files(dir, keep) {
  const found = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) found.push(...files(path, keep));
    else if (keep(name)) found.push(path);
  }
  return found.sort();
}

// Hand-made seeds.
const seeds = join(root, "fuzz", "seeds");
for (const target of readdirSync(seeds)) {
  for (const name of readdirSync(join(seeds, target))) {
    mkdirSync(join(out, target), { recursive: true });
    copyFileSync(join(seeds, target, name), join(out, target, "seed-" + name));
    counts[target] = (counts[target] ?? 0) + 1;
  }
}

// URL inputs, alone and with their base after a line break.
const urls = JSON.parse(readFileSync(join(data, "wpt-url", "urltestdata.json"), "utf8")).filter(
  (c) => typeof c === "object" && typeof c.input === "string",
);
urls.forEach((c, i) => {
  put("url", `wpt-${i}`, c.base ? `${c.input}\n${c.base}` : c.input);
  put("base_url", `wpt-${i}`, c.input);
  put("preset_link", `wpt-${i}`, "razozuz://preset?" + c.input);
});

// JSON documents: the parsing suite for the readers of JSON; for the editors, the first byte
// picks JSON (even) or TOML (odd).
const small = (path) => statSync(path).size <= 65536;
const json = files(join(data, "json-test-suite", "test_parsing"), (n) => n.endsWith(".json")).filter(small);
for (const path of json) {
  const bytes = readFileSync(path);
  const name = "json-" + path.split("/").pop();
  for (const target of ["catalog", "node_index"]) put(target, name, bytes);
  put("documents", name, Buffer.concat([Buffer.from([0]), bytes]));
}
const toml = files(join(data, "toml-test", "tests"), (n) => n.endsWith(".toml")).filter(small);
toml.forEach((path, i) => {
  put("documents", `toml-${i}`, Buffer.concat([Buffer.from([1]), readFileSync(path)]));
});

for (const [target, n] of Object.entries(counts).sort()) console.log(`corpus ${target}: ${n} inputs`);
