/** The "App updates" block: the daily automatic check, a manual check and its outcome. */
import { ageText } from '../../../formats/values';
import type { Update } from '../../../platform/plugins';
import { useWriteSetting } from '../../../data/settings/writer';
import type { CheckState } from '../../../data/state/globals';
import { settingsText } from '../../../texts/settings';
import { useAppUpdateControl } from '../../../data/updates/appUpdate';
import { RefreshIcon } from '../icons';
import { Block, CheckRow, InfoTip } from '../../../components/formParts';
import { useSettingsQuery } from '../../../data/settings/queries';

export interface UpdateStatusLine {
  text: string;
  failed: boolean;
  /** The reason behind a failed check, when there is one. */
  tip: string | null;
}

export function updateStatusLine(
  checkState: CheckState,
  update: Update | null,
  errorMessage: string | null,
  lastCheckedAt: number | null | undefined,
  nowMs: number = Date.now(),
): UpdateStatusLine {
  const line = (text: string): UpdateStatusLine => ({ text, failed: false, tip: null });
  if (checkState === 'available' && update) return line(`${settingsText.updateAvailablePrefix}${update.version}`);
  if (checkState === 'up_to_date') return line(settingsText.upToDate);
  if (checkState === 'error') return { text: settingsText.checkFailed, failed: true, tip: errorMessage || null };
  if (lastCheckedAt !== null && lastCheckedAt !== undefined) {
    return line(`${settingsText.lastCheckedPrefix}${ageText(lastCheckedAt, nowMs)}`);
  }
  return line(settingsText.neverChecked);
}

export function AppUpdatesBlock() {
  const settings = useSettingsQuery().data;
  const control = useAppUpdateControl(false);
  const writeAuto = useWriteSetting('auto_update_check');
  const checking = control.checkState === 'checking';
  const status = updateStatusLine(
    control.checkState,
    control.availableUpdate,
    control.errorMessage,
    settings?.last_update_check_at,
  );
  return (
    <Block title={settingsText.updatesTitle}>
      <p className="muted">{settingsText.updatesText}</p>
      <CheckRow
        label={settingsText.autoCheck}
        checked={settings?.auto_update_check ?? true}
        disabled={writeAuto.isPending}
        onChange={(v) => writeAuto.write(v)}
      />
      <hr />
      <div className="row">
        <button type="button" className="btn-secondary" disabled={checking} onClick={() => void control.runCheck()}>
          <RefreshIcon spinning={checking} />
          {checking ? settingsText.checking : settingsText.checkForUpdates}
        </button>
        <span className={status.failed ? 'rose' : 'muted'}>{status.text}</span>
        {status.tip !== null && <InfoTip label={settingsText.checkFailedTip} text={status.tip} />}
      </div>
    </Block>
  );
}
