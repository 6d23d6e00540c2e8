/**
 * The Remote section: the phone remote switch, pairing, achievement notifications, televisions and the
 * paired devices. Its two queries poll only while it is mounted, which is while it is the shown section.
 */
import { useWriteSetting } from '../../../data/settings/writer';
import { settingsText, settingsTextFor } from '../../../texts/settings';
import { PhoneIcon } from '../icons';
import { CheckRow, InfoTip, Note } from '../../../components/formParts';
import { useSettingsQuery } from '../../../data/settings/queries';
import { PairedDevices } from './PairedDevices';
import { PairingPanel } from './PairingPanel';
import { useRemoteDevicesQuery, useRemoteStatusQuery, useSetRemoteEnabled } from '../../../data/remote/queries';
import { connectedLine } from './remoteText';
import { TvBlock } from './TvBlock';
import { usePairing } from './usePairing';

/** The status's own error text wins over the page's message for a failed switch. */
export function remoteErrorText(statusError: string | null | undefined, switchFailed: boolean): string | null {
  if (statusError) return statusError;
  return switchFailed ? settingsText.remoteStartFailed : null;
}

function Achievements() {
  const settings = useSettingsQuery();
  const write = useWriteSetting('remote_achievements');
  return (
    <CheckRow
      label={settingsText.achievements}
      hint={settingsText.achievementsHint}
      checked={settings.data?.remote_achievements ?? true}
      disabled={write.isPending || settings.isPending}
      onChange={(v) => write.write(v)}
    />
  );
}

export function RemoteSection() {
  const status = useRemoteStatusQuery();
  const devices = useRemoteDevicesQuery();
  const setEnabled = useSetRemoteEnabled();
  const live = status.data?.enabled === true && status.data.running;
  const pairing = usePairing(devices.data, status.data?.running === true);
  const error = remoteErrorText(status.data?.error, setEnabled.isError);

  return (
    <section className="settings-block" aria-labelledby="remote-title">
      <h3 id="remote-title" className="block-title">
        <PhoneIcon />
        {settingsText.remoteTitle}
        <InfoTip label={settingsText.remoteTipLabel} text={settingsText.remoteTip} />
      </h3>
      <CheckRow
        label={settingsText.allowRemote}
        hint={settingsText.allowRemoteHint}
        checked={status.data?.enabled === true}
        disabled={setEnabled.isPending || status.isPending}
        onChange={(v) => setEnabled.mutate(v)}
      />
      {error !== null && <Note tone="amber">{error}</Note>}
      {live && status.data && (
        <div className="sub-block">
          <p>{connectedLine(status.data)}</p>
          {pairing.code ? (
            <PairingPanel
              key={pairing.code.serial}
              code={pairing.code}
              onNewCode={() => void pairing.start()}
              onCancel={pairing.cancel}
            />
          ) : (
            <div>
              <button type="button" className="btn-primary" onClick={() => void pairing.start()}>
                {settingsText.pairPhone}
              </button>
            </div>
          )}
          {pairing.pairedName !== null && <Note tone="green">{settingsTextFor.paired(pairing.pairedName)}</Note>}
          {pairing.error !== null && <Note tone="amber">{pairing.error}</Note>}
          <Achievements />
        </div>
      )}
      {live && <TvBlock />}
      <PairedDevices devices={devices.data ?? []} />
    </section>
  );
}
