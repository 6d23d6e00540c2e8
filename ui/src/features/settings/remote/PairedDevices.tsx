/** The paired phones and televisions, each with its last contact and a removal. */
import { ageText } from '../../../formats/values';
import { settingsText, settingsTextFor } from '../../../texts/settings';
import type { PairedDevice } from '../../../data/remote/types';
import { useRemoveDevice } from '../../../data/remote/queries';
import { platformLabel } from './remoteText';

export function deviceLine(device: Pick<PairedDevice, 'platform' | 'lastSeenAt'>, nowMs: number = Date.now()): string {
  const seen = device.lastSeenAt === null ? settingsText.never : ageText(device.lastSeenAt, nowMs);
  return `${platformLabel(device.platform)}${settingsText.lastSeen} ${seen}`;
}

export function PairedDevices({ devices }: { devices: PairedDevice[] }) {
  const remove = useRemoveDevice();
  if (devices.length === 0) return null;
  return (
    <div className="sub-block">
      <h4>{settingsText.pairedTitle}</h4>
      <ul className="plain-list">
        {devices.map((device) => (
          <li key={device.id} className="list-row">
            <span>
              <strong>{device.name}</strong>
              <span className="muted block-line">{deviceLine(device)}</span>
            </span>
            <button
              type="button"
              className="btn-secondary"
              aria-label={settingsTextFor.removeLabel(device.name)}
              disabled={remove.isPending}
              onClick={() => remove.mutate(device.id)}
            >
              {settingsText.remove}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
