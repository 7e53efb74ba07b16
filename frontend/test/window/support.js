// Helpers shared by the tests that drive the real window through WebKitWebDriver.
import { createServer } from "node:net";

// A loopback port that was free a moment ago, for the driver to listen on.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Polls until check() gives a value other than undefined, null or false, and answers it; fails
// after the deadline with the last value or error seen.
export async function until(check, what, deadlineMs = 30000) {
  const end = Date.now() + deadlineMs;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last !== undefined && last !== null && last !== false) return last;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  throw new Error(`${what} did not happen: ${last}`);
}
