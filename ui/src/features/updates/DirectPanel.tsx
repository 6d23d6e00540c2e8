/**
 * The desktop overlay's direct-updates panel: turn direct Steam updates on or off, see whether Steam is
 * reachable, and restart Steam after a confirmation. Nothing shows until the status has answered once.
 */
import { useState } from 'react';
import { Modal } from '../../components/Modal';
import { RefreshIcon } from '../../components/icons';
import { updatesText } from '../../texts/updates';
import type { UpdatesModel } from './useUpdatesModel';
import { useRestartSteam, useSetSteamDirect } from '../../data/updates/queries';

function RestartConfirmation({ onRestart, onCancel }: { onRestart: () => void; onCancel: () => void }) {
  return (
    <Modal labelledBy="restart-steam-title" onClose={onCancel}>
      <h2 id="restart-steam-title">{updatesText.restartConfirmTitle}</h2>
      <p>{updatesText.restartConfirmBody}</p>
      <div className="actions">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          {updatesText.cancel}
        </button>
        <button type="button" className="btn-primary" onClick={onRestart}>
          {updatesText.restartSteam}
        </button>
      </div>
    </Modal>
  );
}

function statusLine(model: UpdatesModel): string {
  if (model.connected) return updatesText.directConnected;
  return model.steamRunning ? updatesText.directRestartNeeded : updatesText.directStartSteam;
}

export function DirectPanel({ model }: { model: UpdatesModel }) {
  const setDirect = useSetSteamDirect();
  const restart = useRestartSteam();
  const [confirming, setConfirming] = useState(false);
  if (!model.statusKnown) return null;

  const failure = setDirect.isError ? updatesText.directSetFailed : restart.isError ? updatesText.restartFailed : null;
  const failureLine = failure && <p className="error-line">{failure}</p>;

  if (!model.enabled) {
    return (
      <section className="direct-panel" aria-labelledby="direct-off-title">
        <h3 id="direct-off-title">{updatesText.directOffTitle}</h3>
        <p className="muted">{updatesText.directOffBody}</p>
        <button
          type="button"
          className="btn-primary"
          disabled={setDirect.isPending}
          onClick={() => setDirect.mutate(true)}
        >
          {updatesText.turnOn}
        </button>
        {failureLine}
      </section>
    );
  }

  const restarting = restart.isPending;
  return (
    <section className="direct-panel">
      <div className="row">
        <span className="direct-status">{statusLine(model)}</span>
        {!model.connected && model.steamRunning && !confirming && (
          <button type="button" className="btn-secondary" disabled={restarting} onClick={() => setConfirming(true)}>
            {restarting && (
              <span className="spin">
                <RefreshIcon />
              </span>
            )}
            {restarting ? updatesText.restartingSteam : updatesText.restartSteam}
          </button>
        )}
        <span className="gap" />
        <button
          type="button"
          className="link-button"
          onClick={() => {
            setConfirming(false);
            setDirect.mutate(false);
          }}
        >
          {updatesText.turnOff}
        </button>
      </div>
      {failureLine}
      {confirming && (
        <RestartConfirmation
          onCancel={() => setConfirming(false)}
          onRestart={() => {
            setConfirming(false);
            restart.mutate();
          }}
        />
      )}
    </section>
  );
}
