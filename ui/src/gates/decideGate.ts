/** Which screen the page root shows; the first matching rule wins. */
export type Gate = 'loading' | 'frame' | 'sharing' | 'signIn' | 'welcome';

export interface GateInputs {
  /** undefined while in the first load; a failed query counts as having no data. */
  keyStatus: { present: boolean } | undefined;
  user: unknown;
  onboardingCompleted: boolean | undefined;
  firstLoad: { keyStatus: boolean; user: boolean; settings: boolean };
}

export function decideGate(i: GateInputs): Gate {
  if (i.firstLoad.keyStatus || i.firstLoad.user || i.firstLoad.settings) return 'loading';
  const keyPresent = i.keyStatus?.present === true;
  const signedIn = i.user !== null && i.user !== undefined;
  if (keyPresent && signedIn && i.onboardingCompleted === true) return 'frame';
  if (keyPresent && signedIn) return 'sharing';
  if (keyPresent) return 'signIn';
  return 'welcome';
}
