/**
 * The desktop Updates overlay in the frame's main area: the pending list with its progress, the actions,
 * "Update all", "Check again" and the direct-updates panel. Escape or "Close" hands the area back to the tabs.
 */
import { useEffect, useMemo } from 'react';
import { Placeholder } from '../../components/ArtTile';
import { CloseIcon, DownloadIcon, RefreshIcon } from '../../components/icons';
import type { ArtRecord } from '../../data/library/types';
import { updatesText } from '../../texts/updates';
import { useMetadataBundle } from '../../data/library/metadata';
import { DirectPanel } from './DirectPanel';
import { progressOf, type UpdateEntry } from './model';
import { useWindowedEntries } from '../../components/windowed/useWindowedEntries';
import { entryLine, heading, summaryLine } from './texts';
import { UpdateRow } from './UpdateRow';
import { useUpdatesModel, type UpdatesModel } from './useUpdatesModel';
import './updates.css';

const PLACEHOLDER_ROWS = 6;

function useEscapeToClose(onClose: () => void) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onClose]);
}

function HeaderRow({ model }: { model: UpdatesModel }) {
  const count = model.entries.length;
  return (
    <div className="updates-header">
      <div className="updates-heading">
        <h3>{heading(count)}</h3>
        {count > 0 && <p className="muted">{summaryLine(model.entries, model.mbps)}</p>}
      </div>
      {model.canUpdateAll && (
        <button type="button" className="btn-primary" disabled={model.busy} onClick={model.updateAll}>
          <DownloadIcon />
          {updatesText.updateAll}
        </button>
      )}
      <button
        type="button"
        className="icon-button round"
        title={updatesText.checkAgain}
        aria-label={updatesText.checkAgain}
        onClick={model.refresh}
      >
        <span className={model.refreshing ? 'spin' : undefined}>
          <RefreshIcon />
        </span>
      </button>
    </div>
  );
}

function UpdateList({ model }: { model: UpdatesModel }) {
  const steamIds = useMemo(
    () => model.entries.filter((e) => e.launcher === 'steam').map((e) => e.appId),
    [model.entries],
  );
  const metadata = useMetadataBundle(steamIds);
  if (model.entries.length === 0) return <p className="muted">{updatesText.empty}</p>;
  return <WindowedRows model={model} metadata={metadata.byAppId} />;
}

// What a row measures in the page's fonts, so that measuring the mounted rows moves nothing.
const ROW_HEIGHT = 106;
const ROW_GAP = 8;
const rowHeight = () => ROW_HEIGHT;
const entryKey = (entry: UpdateEntry) => entry.appId;

/** Only the rows near the view are in the document; the ones on screen redraw as their progress moves. */
function WindowedRows({ model, metadata }: { model: UpdatesModel; metadata: ReadonlyMap<number, ArtRecord> }) {
  const windowed = useWindowedEntries<UpdateEntry, HTMLUListElement>({
    items: model.entries,
    keyOf: entryKey,
    rowHeight,
    gap: ROW_GAP,
  });
  return (
    <ul className="updates-list windowed" {...windowed.listProps}>
      {windowed.rows.map((row) => {
        const { item: entry, index } = row.entries[0]!;
        const art: ArtRecord | undefined = entry.bnet ?? metadata.get(entry.appId);
        return (
          <UpdateRow
            key={entry.appId}
            index={index}
            offset={row.offset}
            setSize={model.entries.length}
            measure={windowed.measureRow}
            entry={entry}
            line={entryLine(entry, model.mbps)}
            progress={progressOf(entry)}
            action={model.actionOf(entry)}
            art={art}
            busy={model.busy}
            onRun={model.run}
            onNotes={model.notes}
          />
        );
      })}
    </ul>
  );
}

export function UpdatesOverlay({ onClose }: { onClose: () => void }) {
  const model = useUpdatesModel({ directPanel: true });
  useEscapeToClose(onClose);
  return (
    <section className="updates-overlay" aria-labelledby="updates-title">
      <header className="updates-titlebar">
        <h2 id="updates-title">{updatesText.title}</h2>
        <button type="button" className="btn-secondary" aria-label={updatesText.closeLabel} onClick={onClose}>
          <CloseIcon />
          {updatesText.close}
        </button>
      </header>
      {model.loading ? (
        <div className="updates-list" role="list" aria-label={updatesText.loadingList}>
          {Array.from({ length: PLACEHOLDER_ROWS }, (_, i) => (
            <div role="listitem" key={i} className="update-placeholder">
              <Placeholder />
            </div>
          ))}
        </div>
      ) : (
        <HeaderRow model={model} />
      )}
      <DirectPanel model={model} />
      {model.lastError !== null && (
        <div className="error-box" role="alert">
          {model.lastError}
        </div>
      )}
      {!model.loading && <UpdateList model={model} />}
    </section>
  );
}
