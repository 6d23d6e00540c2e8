/** "Change lights" (what starts a game's lighting) and "Screen sync" (how Sync to screen reads the monitor). */
import type { SettingsRecord } from '../../../data/types';
import { useWriteSetting } from '../../../data/settings/writer';
import { captureOptions, lightingText, triggerOptions, vividnessOptions } from '../../../texts/lighting';
import { Block, CheckRow, Switch } from '../../../components/formParts';
import { RadioRows } from './RadioRows';

export function TriggerBlock({ settings }: { settings: SettingsRecord | undefined }) {
  const write = useWriteSetting('lighting_trigger');
  return (
    <Block title={lightingText.triggerTitle}>
      <RadioRows
        name="lighting-trigger"
        label={lightingText.triggerTitle}
        options={triggerOptions}
        value={settings?.lighting_trigger ?? 'launch'}
        onChange={(v) => write.write(v)}
      />
    </Block>
  );
}

export function ScreenSyncBlock({ settings }: { settings: SettingsRecord | undefined }) {
  const writeAll = useWriteSetting('lighting_sync_all');
  const writeVividness = useWriteSetting('lighting_sync_vividness');
  const writeCapture = useWriteSetting('lighting_sync_capture');
  return (
    <Block title={lightingText.syncTitle}>
      <p className="muted">{lightingText.syncText}</p>
      <CheckRow
        label={lightingText.syncAll}
        hint={lightingText.syncAllHint}
        checked={settings?.lighting_sync_all ?? false}
        disabled={false}
        onChange={(v) => writeAll.write(v)}
      />
      <RadioRows
        name="lighting-vividness"
        label={lightingText.vividnessLabel}
        options={vividnessOptions}
        value={settings?.lighting_sync_vividness ?? 'balanced'}
        onChange={(v) => writeVividness.write(v)}
      />
      <h4>{lightingText.captureMethod}</h4>
      <Switch
        label={lightingText.captureMethod}
        options={captureOptions}
        value={settings?.lighting_sync_capture ?? 'gpu'}
        onChange={(v) => writeCapture.write(v)}
      />
    </Block>
  );
}
