/**
 * The place of the details dialog's lighting section. The dialog shows it only for an owned Steam game
 * while the account has lighting and the setting is on.
 */
import { DetailsLighting } from '../lighting';

export function LightingSlot({ appId, startWithEditor }: { appId: number; startWithEditor: boolean }) {
  return <DetailsLighting appId={appId} startWithEditor={startWithEditor} />;
}
