/**
 * The Govee block: which colour room lights take, the Govee API key, and the lights to drive, picked one
 * by one or by Govee Home group. Every change of the lights writes the whole list.
 */
import { useState, type FormEvent } from 'react';
import type { LightingDiscovery } from '../../../data/lighting/types';
import type { SettingsRecord } from '../../../data/types';
import { useSetGoveeKey } from '../../../data/lighting/queries';
import { useWriteSetting } from '../../../data/settings/writer';
import { goveeColourOptions, goveeKeyErrorTexts, lightingText, lightingTextFor } from '../../../texts/lighting';
import { goveeChips, toggleChip, toggleId } from '../../lighting';
import { Block, Note } from '../../../components/formParts';
import { RadioRows } from './RadioRows';

export function goveeKeyErrorText(code: unknown): string {
  return goveeKeyErrorTexts[String(code)] ?? goveeKeyErrorTexts.govee_cloud_unreachable!;
}

function GoveeKey({ stored }: { stored: boolean }) {
  const setKey = useSetGoveeKey();
  const [field, setField] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setKey.mutate(field.trim(), { onSuccess: () => setField('') });
  };
  return (
    <div className="sub-block">
      <h4>{lightingText.goveeKeyTitle}</h4>
      {stored ? (
        <div className="row wrap">
          <p>{lightingText.goveeKeySaved}</p>
          <button
            type="button"
            className="btn-secondary"
            disabled={setKey.isPending}
            onClick={() => setKey.mutate(null)}
          >
            {lightingText.forgetKey}
          </button>
        </div>
      ) : (
        <form className="key-form" onSubmit={submit}>
          <input
            type="password"
            aria-label={lightingText.goveeKeyLabel}
            placeholder={lightingText.goveeKeyPlaceholder}
            value={field}
            onChange={(e) => setField(e.target.value)}
          />
          <div>
            <button type="submit" className="btn-primary" disabled={setKey.isPending || field.trim() === ''}>
              {setKey.isPending ? lightingText.checking : lightingText.saveKey}
            </button>
          </div>
          <p className="hint">{lightingText.goveeKeyHint}</p>
        </form>
      )}
      {setKey.isError && <Note tone="amber">{goveeKeyErrorText(setKey.error)}</Note>}
    </div>
  );
}

function GoveeLights({ discovery, settings }: { discovery: LightingDiscovery; settings: SettingsRecord | undefined }) {
  const write = useWriteSetting('lighting_govee_lights');
  const devices = discovery.sources.find((s) => s.source === 'govee')?.devices ?? [];
  if (devices.length === 0) return null;
  // A missing setting means the lights that answer on the LAN.
  const selected = settings?.lighting_govee_lights ?? discovery.govee_lan;
  const chips = goveeChips(
    discovery,
    devices.map((d) => d.id),
    selected,
  );
  return (
    <>
      {chips.length > 0 && (
        <div className="row wrap" role="group" aria-label={lightingText.goveeGroups}>
          {chips.map((chip) => (
            <button
              key={chip.name}
              type="button"
              className="toggle"
              aria-pressed={chip.pressed}
              onClick={() => write.write(toggleChip(selected, chip))}
            >
              {lightingTextFor.groupChip(chip.name, chip.members.length)}
            </button>
          ))}
        </div>
      )}
      <ul className="plain-list scroll-list" aria-label={lightingText.goveeLightsLabel}>
        {devices.map((device) => (
          <li key={device.id}>
            <label className="check-row">
              <input
                type="checkbox"
                checked={selected.includes(device.id)}
                onChange={(e) => write.write(toggleId(selected, device.id, e.target.checked))}
              />
              <span>{device.name}</span>
            </label>
          </li>
        ))}
      </ul>
    </>
  );
}

export function GoveeBlock({
  discovery,
  settings,
}: {
  discovery: LightingDiscovery;
  settings: SettingsRecord | undefined;
}) {
  const writeColour = useWriteSetting('lighting_govee_color');
  return (
    <Block title={lightingText.goveeTitle}>
      <p className="muted">{lightingText.goveeText}</p>
      <RadioRows
        name="lighting-govee-color"
        label={lightingText.goveeColourLabel}
        options={goveeColourOptions}
        value={settings?.lighting_govee_color ?? 'game'}
        onChange={(v) => writeColour.write(v)}
      />
      <GoveeKey stored={discovery.govee_key} />
      <GoveeLights discovery={discovery} settings={settings} />
    </Block>
  );
}
