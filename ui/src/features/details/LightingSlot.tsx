/**
 * The place of the details dialog's lighting section. The dialog shows it only for an owned Steam game
 * while the account has lighting and the setting is on; the section itself comes with the lighting
 * settings and renders nothing until then.
 */
export function LightingSlot(_props: { appId: number; startWithEditor: boolean }) {
  return null;
}
