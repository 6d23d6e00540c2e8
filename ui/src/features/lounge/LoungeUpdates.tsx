/** The Lounge's updates screen: the pending list on the updates model, driven by Lounge actions. */
import { useEffect, useRef, useState } from 'react';
import { DownloadIcon, ExternalIcon, PauseIcon } from '../../components/icons';
import { headerArt } from '../../data/library/games';
import type { ArtRecord } from '../../data/library/types';
import { useActionHandler } from '../../input/actions';
import { playSound } from '../../sound/playback';
import { loungeText } from '../../texts/lounge';
import { launcherLabels, updateActionLabels, updatesText } from '../../texts/updates';
import { progressOf, type UpdateAction } from '../updates';
import { entryLine, heading, summaryLine, useUpdatesModel } from '../updates';
import { HintBar, type Hint } from './HintBar';

const actionIcons: Record<UpdateAction, () => React.JSX.Element> = {
  update: DownloadIcon,
  pause: PauseIcon,
  'open-steam': ExternalIcon,
  'open-battlenet': ExternalIcon,
};

export function LoungeUpdates({
  art,
  onClose,
}: {
  art: (appId: number) => ArtRecord | undefined;
  onClose: () => void;
}) {
  const model = useUpdatesModel();
  const { entries } = model;
  const [selected, setSelected] = useState(0);
  const at = Math.min(selected, Math.max(0, entries.length - 1));
  const current = entries[at];
  const rows = useRef<HTMLUListElement>(null);

  useEffect(() => {
    const row = rows.current?.children[at];
    if (row && 'scrollIntoView' in row) row.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
  }, [at]);

  useActionHandler((action) => {
    switch (action) {
      case 'up':
      case 'down': {
        const next = Math.max(0, Math.min(entries.length - 1, at + (action === 'up' ? -1 : 1)));
        if (next !== at) {
          setSelected(next);
          playSound('move');
        }
        break;
      }
      case 'confirm':
        if (current) {
          playSound('confirm');
          model.run(current);
        }
        break;
      case 'secondary':
        if (model.canUpdateAll) {
          playSound('confirm');
          model.updateAll();
        }
        break;
      case 'sort':
        if (current?.launcher === 'steam') {
          playSound('confirm');
          model.notes(current);
        }
        break;
      case 'back':
      case 'menu':
        playSound('back');
        onClose();
        break;
      default:
        break;
    }
  });

  const hasSteam = entries.some((e) => e.launcher === 'steam');
  const hints: Hint[] = [];
  if (entries.length > 0) hints.push({ button: 'confirm', label: loungeText.select, keyName: 'Enter' });
  if (model.canUpdateAll) hints.push({ button: 'secondary', label: loungeText.updateAll, keyName: 'X' });
  if (current?.launcher === 'steam') hints.push({ button: 'sort', label: loungeText.patchNotes, keyName: 'S' });
  hints.push({ button: 'back', label: loungeText.back, keyName: 'Esc' });

  return (
    <section className="lounge-screen lounge-updates" aria-label={updatesText.title}>
      <h2>{model.loading ? updatesText.title : heading(entries.length)}</h2>
      {!model.loading && entries.length > 0 && (
        <p className="lounge-updates-summary">{summaryLine(entries, model.mbps)}</p>
      )}
      {hasSteam && !model.connected && (
        <p className="lounge-updates-note">
          {model.enabled ? loungeText.updatesNeedRestart : loungeText.updatesOpenInSteam}
        </p>
      )}
      {model.lastError !== null && (
        <p className="lounge-updates-error" role="alert">
          {model.lastError}
        </p>
      )}
      <ul className="lounge-updates-list" ref={rows}>
        {entries.map((entry, i) => {
          const action = model.actionOf(entry);
          const Icon = actionIcons[action];
          const progress = progressOf(entry);
          return (
            <li
              key={entry.appId}
              className={i === at ? 'lounge-update-row selected' : 'lounge-update-row'}
              aria-selected={i === at}
              onMouseEnter={() => setSelected(i)}
              onClick={() => model.run(entry)}
            >
              {progress !== null && (
                <div
                  className={entry.state === 'downloading' ? 'update-fill downloading' : 'update-fill'}
                  style={{ transform: `scaleX(${Math.min(100, Math.max(0, progress)) / 100})` }}
                  role="progressbar"
                  aria-label={`${entry.name}${updatesText.progressSuffix}`}
                  aria-valuenow={progress}
                />
              )}
              <img
                className="lounge-update-art"
                src={headerArt(entry.appId, art(entry.appId))}
                alt=""
                onError={(e) => (e.currentTarget.style.visibility = 'hidden')}
              />
              <div className="lounge-update-text">
                <div className="lounge-update-name">{entry.name}</div>
                <div className="lounge-update-line">
                  {launcherLabels[entry.launcher]}
                  {updatesText.separator}
                  {entryLine(entry, model.mbps)}
                </div>
              </div>
              <span className="lounge-pill">
                <Icon />
                {updateActionLabels[action]}
              </span>
            </li>
          );
        })}
      </ul>
      <HintBar hints={hints} />
    </section>
  );
}
