// What the root hands to every page and dialog: the apps, their detection results, the
// preferences, the signed-in user and the actions on them (see AppRoot for the members).

import { createContext, useContext, useMemo } from "react";

export const AppContext = createContext(null);

// The root's shared state and actions, inside a page or dialog.
export function useApp() {
  return useContext(AppContext);
}

// The root's value of the context: the same object until one of its members changes. The
// members are always the same names.
export function useAppValue(members) {
  return useMemo(() => members, Object.values(members));
}
