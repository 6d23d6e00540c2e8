/**
 * A game of the Library as a list row or as a cover tile; both open the details and take a right click.
 * Only entries near the view are mounted, so each asks for its art and download estimate as it mounts.
 */
import { memo, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { ArtTile, LiveDot } from '../../components/ArtTile';
import { DownloadEstimateChip } from '../../components/DownloadEstimateChip';
import { GameCase } from '../../components/GameCase';
import { coverCandidates, type EntryFacts } from '../../data/library/games';
import type { GameEntry } from '../../data/library/types';
import { libraryText } from '../../texts/library';
import { entryName, rowDetail, tiltTransform } from './rowText';

export interface GameItemProps {
  entry: GameEntry;
  facts: EntryFacts;
  isRunning: boolean;
  /** The list's one entry in the tab order; the arrows move the focus among the others. */
  tabbable: boolean;
  onOpen: (entry: GameEntry) => void;
  onMenu: (entry: GameEntry, x: number, y: number) => void;
}

function handlers({ entry, onOpen, onMenu }: GameItemProps) {
  return {
    onClick: () => onOpen(entry),
    onKeyDown: (event: KeyboardEvent) => {
      if (event.target !== event.currentTarget) return;
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        onOpen(entry);
      }
    },
    onContextMenu: (event: MouseEvent) => {
      // The system's own menu never shows; Battle.net games have no menu of ours either.
      event.preventDefault();
      if (!entry.bnet) onMenu(entry, event.clientX, event.clientY);
    },
  };
}

function updateTip(entry: GameEntry): string {
  return (entry.bnet ? libraryText.battlenet : libraryText.steam) + libraryText.updateTipSuffix;
}

function RowBadge({ status }: { status: EntryFacts['status'] }) {
  if (status === 'multiplayer') {
    return (
      <span className="mp-badge" title={libraryText.multiTip}>
        {libraryText.multi}
      </span>
    );
  }
  if (status === 'unknown') {
    return (
      <span className="mp-badge dim" title={libraryText.unknownRowTip}>
        {libraryText.unknownMark}
      </span>
    );
  }
  return null;
}

/** A row's content; it does not depend on the row's place in the tab order, so a focus move skips it. */
const RowContent = memo(function RowContent({
  entry,
  facts,
  isRunning,
}: Pick<GameItemProps, 'entry' | 'facts' | 'isRunning'>) {
  const [drawnAt] = useState(() => Date.now());
  const name = entryName(entry);
  return (
    <>
      <span className={entry.bnet ? 'launcher-strip bnet' : 'launcher-strip'} aria-hidden="true" />
      <ArtTile appId={entry.app_id} name={name} art={facts.art} size="md" />
      <div className="row-text">
        <div className="row-name">
          <span>{name}</span>
          <RowBadge status={facts.status} />
        </div>
        <div className="row-detail muted">{rowDetail(entry, drawnAt)}</div>
      </div>
      <div className="row-state">
        {entry.installed && facts.pendingUpdate && (
          <span className="pending" title={updateTip(entry)}>
            {libraryText.updatePending}
          </span>
        )}
        {!entry.installed && <DownloadEstimateChip appId={entry.app_id} />}
        {isRunning ? (
          <span className="install-state">
            <LiveDot />
            {libraryText.playing}
          </span>
        ) : (
          <span className="install-state">
            <span className={entry.installed ? 'dot green' : 'dot grey'} aria-hidden="true" />
            {entry.installed ? libraryText.installed : libraryText.notInstalled}
          </span>
        )}
      </div>
    </>
  );
});

export const GameRow = memo(function GameRow(props: GameItemProps) {
  return (
    <div
      className="game-row"
      role="button"
      tabIndex={props.tabbable ? 0 : -1}
      data-entry-key={props.entry.app_id}
      aria-label={entryName(props.entry)}
      {...handlers(props)}
    >
      <RowContent entry={props.entry} facts={props.facts} isRunning={props.isRunning} />
    </div>
  );
});

function TileBand({ entry, facts, isRunning }: Pick<GameItemProps, 'entry' | 'facts' | 'isRunning'>) {
  return (
    <span className={`case-band ${entry.bnet ? 'bnet' : 'steam'}`}>
      <span className="band-launcher">{entry.bnet ? libraryText.battlenet : libraryText.steam}</span>
      <span className="band-marks">
        {facts.status === 'multiplayer' && <span title={libraryText.multiTip}>{libraryText.multi}</span>}
        {facts.status === 'unknown' && <span title={libraryText.unknownTip}>{libraryText.unknownMark}</span>}
        {facts.pendingUpdate && <span title={updateTip(entry)}>{libraryText.updateShort}</span>}
        {isRunning ? (
          <span title={libraryText.playingNow} className="band-playing">
            <LiveDot size={6} />
            {libraryText.playing}
          </span>
        ) : (
          <span
            className={entry.installed ? 'dot green' : 'dot grey'}
            title={entry.installed ? libraryText.installed : libraryText.notInstalled}
          />
        )}
      </span>
    </span>
  );
}

/** A tile's case; like a row's content, it does not depend on the tile's place in the tab order. */
const TileCase = memo(function TileCase({
  entry,
  facts,
  isRunning,
}: Pick<GameItemProps, 'entry' | 'facts' | 'isRunning'>) {
  const name = entryName(entry);
  return (
    <GameCase
      name={name}
      candidates={coverCandidates(entry.app_id, facts.art)}
      band={<TileBand entry={entry} facts={facts} isRunning={isRunning} />}
    >
      <span className="case-footer">
        <span className="case-name">{name}</span>
        {!entry.installed && <DownloadEstimateChip appId={entry.app_id} />}
      </span>
    </GameCase>
  );
});

export const CoverTile = memo(function CoverTile(props: GameItemProps) {
  return (
    <div
      className="cover-tile"
      role="button"
      tabIndex={props.tabbable ? 0 : -1}
      data-entry-key={props.entry.app_id}
      aria-label={entryName(props.entry)}
      {...handlers(props)}
      // The tilt goes straight to the hovered tile's style: a pointer move never re-renders the list.
      onPointerMove={(event) => {
        const node = event.currentTarget;
        node.style.transform = tiltTransform(event.clientX, event.clientY, node.getBoundingClientRect());
      }}
      onPointerLeave={(event) => {
        event.currentTarget.style.transform = '';
      }}
    >
      <TileCase entry={props.entry} facts={props.facts} isRunning={props.isRunning} />
    </div>
  );
});
