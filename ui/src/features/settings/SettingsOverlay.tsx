/**
 * The Settings overlay, in the main area while "settings" is open. Its sections arrive with their own
 * parts; until then the overlay leaves the area empty.
 */
export function SettingsOverlay() {
  return null;
}
