/** One row of the desktop Updates list; redrawn only when its entry, line or buttons change. */
import { memo } from 'react';
import { ArtTile } from '../../components/ArtTile';
import { DownloadIcon, ExternalIcon, NotesIcon, PauseIcon } from '../../components/icons';
import type { ArtRecord } from '../../data/library/types';
import { launcherLabels, updateActionLabels, updatesText } from '../../texts/updates';
import type { UpdateAction, UpdateEntry } from './model';

const actionIcons: Record<UpdateAction, () => React.JSX.Element> = {
  update: DownloadIcon,
  pause: PauseIcon,
  'open-steam': ExternalIcon,
  'open-battlenet': ExternalIcon,
};

export interface UpdateRowProps {
  entry: UpdateEntry;
  line: string;
  progress: number | null;
  action: UpdateAction;
  art: ArtRecord | undefined;
  busy: boolean;
  onRun: (entry: UpdateEntry) => void;
  onNotes: (entry: UpdateEntry) => void;
  /** Its place in the windowed list: index among all rows, offset from the list's top, the list's size. */
  index: number;
  offset: number;
  setSize: number;
  measure: (row: HTMLLIElement | null) => void;
}

function UpdateRowView({
  entry,
  line,
  progress,
  action,
  art,
  busy,
  onRun,
  onNotes,
  index,
  offset,
  setSize,
  measure,
}: UpdateRowProps) {
  const Icon = actionIcons[action];
  const label = updateActionLabels[action];
  const steers = action === 'update' || action === 'pause';
  return (
    <li
      className="update-row"
      ref={measure}
      data-index={index}
      aria-setsize={setSize}
      aria-posinset={index + 1}
      style={{ transform: `translateY(${offset}px)` }}
    >
      {progress !== null && (
        <div
          className={entry.state === 'downloading' ? 'update-fill downloading' : 'update-fill'}
          style={{ transform: `scaleX(${Math.min(100, Math.max(0, progress)) / 100})` }}
          role="progressbar"
          aria-label={`${entry.name}${updatesText.progressSuffix}`}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={progress}
        />
      )}
      <ArtTile appId={entry.appId} name={entry.name} art={art} size="lg" />
      <div className="update-text">
        <div className="update-name">{entry.name}</div>
        <div className="update-line">
          {launcherLabels[entry.launcher]}
          {updatesText.separator}
          {line}
        </div>
      </div>
      {entry.launcher === 'steam' && (
        <button
          type="button"
          className="icon-button round"
          title={updatesText.patchNotes}
          aria-label={`${updatesText.patchNotesPrefix}${entry.name}`}
          onClick={() => onNotes(entry)}
        >
          <NotesIcon />
        </button>
      )}
      <button
        type="button"
        className={action === 'update' ? 'icon-button round accent' : 'icon-button round'}
        title={label}
        aria-label={`${label} ${entry.name}`}
        disabled={busy && steers}
        onClick={() => onRun(entry)}
      >
        <Icon />
      </button>
    </li>
  );
}

function sameEntry(a: UpdateEntry, b: UpdateEntry): boolean {
  if (a === b) return true;
  for (const key of Object.keys(a) as Array<keyof UpdateEntry>) {
    if (a[key] !== b[key]) return false;
  }
  return Object.keys(a).length === Object.keys(b).length;
}

// The merge builds new entry objects on every answer of the download queue; rows compare their fields.
export const UpdateRow = memo(UpdateRowView, (before, after) => {
  return (
    sameEntry(before.entry, after.entry) &&
    before.line === after.line &&
    before.progress === after.progress &&
    before.action === after.action &&
    before.art === after.art &&
    before.busy === after.busy &&
    before.onRun === after.onRun &&
    before.onNotes === after.onNotes
  );
});
