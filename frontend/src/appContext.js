// What the root hands to every page and dialog: the apps, their detection results, the
// preferences, the signed-in user and the actions on them (see AppRoot for the members).

import { createContext, useContext } from "react";

export const AppContext = createContext(null);

// The root's shared state and actions, inside a page or dialog.
export function useApp() {
  return useContext(AppContext);
}
