import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The program's version has one source, the repository's VERSION file, read
// by the native build and here alike.
const versionFile = fileURLToPath(new URL("../VERSION", import.meta.url));
const appVersion = readFileSync(versionFile, "utf8").trim();

export default defineConfig({
  plugins: [react()],
  define: {
    __APP_VERSION__: JSON.stringify(appVersion),
  },
  base: "/",
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2020",
    // Every picture stays a file of its own: the page's policy allows images
    // from its own origin and data: URLs, and small inline icons are written
    // as data: URLs in the code itself.
    assetsInlineLimit: 0,
    // No module-preload helper: the page has a single script.
    modulePreload: false,
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.{js,jsx}", "test/**/*.test.{js,jsx}"],
    testTimeout: 30000,
    hookTimeout: 60000,
  },
});
