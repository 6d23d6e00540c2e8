/**
 * The Lighting section of the Settings overlay, shown only while the account has the lighting feature.
 * Everything under the switch shows only while game lighting is on; the status polls every 2 s meanwhile.
 */
import type { SettingsRecord } from '../../../data/types';
import { useLightingDiscoveryQuery, useLightingStatusQuery } from '../../../data/lighting/queries';
import { useWriteSetting } from '../../../data/settings/writer';
import { lightingText } from '../../../texts/lighting';
import { shownStatus, statusLine } from '../../lighting';
import { Block, CheckRow } from '../../../components/formParts';
import { useSettingsQuery } from '../../../data/settings/queries';
import { BoardBlock } from './BoardBlock';
import { CalibrationBlock } from './CalibrationBlock';
import { DefaultThemeBlock } from './DefaultThemeBlock';
import { GoveeBlock } from './GoveeBlock';
import { ScreenSyncBlock, TriggerBlock } from './SyncBlocks';
import { SourcesBlock } from './SourcesBlock';

function EnabledBlocks({ settings }: { settings: SettingsRecord | undefined }) {
  const discovery = useLightingDiscoveryQuery(true);
  const status = useLightingStatusQuery(true).data;
  const chosen = settings?.lighting_sources ?? [];
  const found = discovery.data;
  const board = found?.sources.some((s) => s.source === 'aura' && s.devices.some((d) => d.id === 'board')) ?? false;
  const calibrated = (found?.sources ?? []).filter(
    (s) => chosen.includes(s.source) && shownStatus(s, status?.problems).state === 'connected',
  );
  const line = statusLine(status);
  return (
    <>
      <SourcesBlock discovery={discovery} problems={status?.problems} chosen={chosen} />
      {found && chosen.includes('govee') && <GoveeBlock discovery={found} settings={settings} />}
      {board && <BoardBlock colour={settings?.lighting_board_rest ?? null} />}
      <TriggerBlock settings={settings} />
      <ScreenSyncBlock settings={settings} />
      <DefaultThemeBlock stored={settings?.lighting_default_theme ?? null} />
      {found && <CalibrationBlock sources={calibrated} />}
      {line !== null && (
        <p role="status" className="lighting-status">
          {line}
        </p>
      )}
    </>
  );
}

export function LightingSection() {
  const settings = useSettingsQuery().data;
  const enabled = settings?.lighting_enabled === true;
  const discovery = useLightingDiscoveryQuery(enabled);
  const writeEnabled = useWriteSetting('lighting_enabled');
  if (discovery.data?.supported === false) {
    return (
      <Block title={lightingText.title}>
        <p>{lightingText.unsupported}</p>
      </Block>
    );
  }
  return (
    <>
      <Block title={lightingText.title}>
        <p className="muted">{lightingText.intro}</p>
        <CheckRow
          label={lightingText.enable}
          checked={enabled}
          disabled={writeEnabled.isPending}
          onChange={(v) => writeEnabled.write(v)}
        />
      </Block>
      {enabled && <EnabledBlocks settings={settings} />}
    </>
  );
}
