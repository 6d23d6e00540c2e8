/** The panel of one device code: QR code, link and user code, countdown, and the polling behind them. */
import { useQueryClient } from '@tanstack/react-query';
import { keys } from '../../../data/keys';
import { settingsText, settingsTextFor } from '../../../texts/settings';
import { SERVICE_DOMAIN } from '../constants';
import { RefreshIcon } from '../icons';
import { QrImage } from '../QrImage';
import type { DeviceCode } from '../../../data/account/types';
import { clockText, useCountdown } from '../useCountdown';
import { useDeviceCodePolling } from './deviceCodePolling';
import { openExternal } from '../../../data/settings/shell';

export function DeviceCodePanel({ code, onNewCode }: { code: DeviceCode; onNewCode: () => void }) {
  const client = useQueryClient();
  const left = useCountdown(code.expiresIn);
  const poll = useDeviceCodePolling(code.interval, () => {
    void client.invalidateQueries({ queryKey: keys.accountStatus });
  });
  const expired = poll.expired || left === 0;
  return (
    <div className="code-panel">
      {!expired && <QrImage text={code.verifyUrlComplete} width={200} shownSize={140} alt={settingsText.signInQrAlt} />}
      {expired ? (
        <p>{settingsText.codeExpired}</p>
      ) : (
        <div>
          <p>
            {settingsText.goTo} <strong>{code.verifyUrl}</strong>
            {settingsText.enterCode}
          </p>
          <p className="user-code">{code.userCode}</p>
          <p className="muted">
            {settingsText.expiresIn}
            {clockText(left)}
            {settingsText.waitingApproval}
            {poll.unreachable && settingsTextFor.signInUnreachable(SERVICE_DOMAIN)}
          </p>
        </div>
      )}
      <div className="row">
        {!expired && (
          <button
            type="button"
            className="btn-secondary"
            onClick={() => void openExternal(code.verifyUrlComplete).catch(() => {})}
          >
            {settingsText.openInBrowser}
          </button>
        )}
        <button type="button" className="btn-secondary" onClick={onNewCode}>
          <RefreshIcon />
          {settingsText.newCode}
        </button>
      </div>
    </div>
  );
}
