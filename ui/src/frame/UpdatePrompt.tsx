import { useEffect } from 'react';
import { CloseIcon } from '../components/icons';
import { promptBytes } from '../formats/values';
import { useAppUpdateControl } from '../data/updates/appUpdate';
import { text, textFor } from '../texts/page';

/** The modal offer of an application update, with download progress and install failures. */
export function UpdatePrompt() {
  const control = useAppUpdateControl(false);
  const { availableUpdate: update, checkState, isDismissed, isInstalling, installFailed, dismiss } = control;
  const failedInstall = installFailed && checkState === 'error';
  const shown =
    update !== null &&
    ((checkState === 'available' && !isDismissed) || isInstalling || (failedInstall && !isDismissed));

  useEffect(() => {
    if (!shown || isInstalling) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') dismiss();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [shown, isInstalling, dismiss]);

  if (!shown || update === null) return null;
  const total = control.contentLength;
  const done = control.downloadedBytes;
  let progress: string | null = null;
  if (isInstalling) {
    if (total !== null && total > 0) {
      const percent = Math.min(100, Math.floor((done / total) * 100));
      progress = textFor.downloadProgress(percent, promptBytes(done), promptBytes(total));
    } else {
      progress = done > 0 ? textFor.downloadedOnly(promptBytes(done)) : text.downloading;
    }
  }
  return (
    <div className="backdrop">
      <div className="dialog" role="dialog" aria-modal="true" aria-labelledby="update-title">
        <h2 id="update-title">{text.updateTitle}</h2>
        <p className="muted">{textFor.versionLine(update.currentVersion, update.version)}</p>
        {!isInstalling && (
          <button type="button" className="icon-button close" aria-label={text.dismissUpdate} onClick={control.dismiss}>
            <CloseIcon />
          </button>
        )}
        <div className="notes">{update.body ? update.body : <em>{text.noReleaseNotes}</em>}</div>
        {failedInstall && control.errorMessage !== null && (
          <p className="error-line" role="alert">
            {text.installFailedPrefix}
            {control.errorMessage}
          </p>
        )}
        {progress !== null && <p>{progress}</p>}
        {isInstalling && total !== null && total > 0 && (
          <div className="progress">
            <div style={{ width: `${Math.min(100, (done / total) * 100)}%` }} />
          </div>
        )}
        <div className="actions">
          <button type="button" className="btn-secondary" disabled={isInstalling} onClick={control.dismiss}>
            {text.later}
          </button>
          <button
            type="button"
            className="btn-primary"
            disabled={isInstalling}
            onClick={() => void control.installAndRelaunch(update)}
          >
            {isInstalling ? text.installing : text.installRestart}
          </button>
        </div>
      </div>
    </div>
  );
}
