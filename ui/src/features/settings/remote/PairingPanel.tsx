/** The pairing panel of one code: the QR code of its link and a countdown to its expiry. */
import { settingsText } from '../../../texts/settings';
import { RefreshIcon } from '../icons';
import { QrImage } from '../QrImage';
import { clockText, useCountdown } from '../useCountdown';
import type { HeldCode } from './usePairing';

export function PairingPanel({
  code,
  onNewCode,
  onCancel,
}: {
  code: HeldCode;
  onNewCode: () => void;
  onCancel: () => void;
}) {
  const left = useCountdown(code.expiresIn);
  return (
    <div className="code-panel">
      {left > 0 ? (
        <>
          <QrImage text={code.url} width={220} shownSize={160} alt={settingsText.pairQrAlt} />
          <div>
            <p>{settingsText.scanCode}</p>
            <p className="muted">
              {settingsText.worksForOne}
              {clockText(left)}.
            </p>
          </div>
        </>
      ) : (
        <p>{settingsText.codeExpired}</p>
      )}
      <div className="row">
        <button type="button" className="btn-secondary" onClick={onNewCode}>
          <RefreshIcon />
          {settingsText.newCode}
        </button>
        <button type="button" className="btn-secondary" onClick={onCancel}>
          {settingsText.cancel}
        </button>
      </div>
    </div>
  );
}
