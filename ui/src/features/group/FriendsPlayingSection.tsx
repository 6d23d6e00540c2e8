/**
 * "Friends are playing": the full section of the Group tab (scope toggle, refresh, notices, Join lines) and
 * the compact, collapsible strip of the Library. Both open the game details for a card.
 */
import { useState } from 'react';
import { Placeholder } from '../../components/ArtTile';
import { ChevronIcon, RefreshIcon } from '../../components/icons';
import { useWriteSetting } from '../../data/settings/writer';
import { friendsText, groupTextFor } from '../../texts/group';
import { GameDetailsDialog } from '../details';
import { useUpdateMark, type UpdateMark } from '../details';
import { Segmented } from '../../components/Segmented';
import { useWindowedRow } from '../../components/windowed/useWindowedRow';
import { useSettingsQuery } from '../../data/settings/queries';
import { playingDetailsRecord } from './detailsRecords';
import { hiddenNoticeLead, reportAge } from './friendsReport';
import { GameCard } from './GameCard';
import { useJoin } from './useJoin';
import type { FriendsPlayingReport, FriendsScope, PlayingGame } from '../../data/group/types';
import { asScope, useFriendsPlayingReport } from './useFriendsPlayingReport';

export type SectionVariant = 'full' | 'compact';

const SCOPE_OPTIONS = [
  { value: 'group' as const, label: friendsText.scopeGroup },
  { value: 'friends' as const, label: friendsText.scopeFriends },
];

/** The Library's strip, with its own started-update mark. */
export function FriendsStrip() {
  const updateMark = useUpdateMark();
  return <FriendsPlayingSection variant="compact" updateMark={updateMark} />;
}

export function FriendsPlayingSection({ variant, updateMark }: { variant: SectionVariant; updateMark: UpdateMark }) {
  const settings = useSettingsQuery().data;
  const scope = asScope(settings?.friends_playing_scope);
  const writeScope = useWriteSetting('friends_playing_scope');
  const writeCollapsed = useWriteSetting('friends_playing_library_collapsed');
  const full = variant === 'full';
  const hook = useFriendsPlayingReport(scope, full);
  const { failure, join } = useJoin();
  const [details, setDetails] = useState<PlayingGame | null>(null);
  const { report } = hook;

  if (report && report.friend_count === 0) return null;
  if (!full && (hook.isError || (report && report.games.length === 0))) return null;
  const collapsed = !full && settings?.friends_playing_library_collapsed === true;
  const shownDetails = details && report ? (report.games.find((g) => g.app_id === details.app_id) ?? details) : null;

  return (
    <section className={`friends-section ${variant}`} aria-label={friendsText.heading}>
      <header className="friends-header">
        {full ? (
          <>
            <h2>{friendsText.heading}</h2>
            <Segmented
              caption={friendsText.whoseGames}
              value={scope}
              options={SCOPE_OPTIONS}
              onChange={(value: FriendsScope) => writeScope.write(value)}
            />
            <button
              type="button"
              className="icon-button refresh"
              aria-label={friendsText.refreshLabel}
              title={friendsText.refreshTip}
              disabled={hook.refreshing}
              onClick={() => void hook.refresh()}
            >
              <span className={hook.refreshing ? 'spin' : undefined}>
                <RefreshIcon />
              </span>
            </button>
          </>
        ) : (
          <button
            type="button"
            className={collapsed ? 'friends-toggle collapsed' : 'friends-toggle'}
            aria-expanded={!collapsed}
            onClick={() => writeCollapsed.write(!collapsed)}
          >
            <h2>{friendsText.heading}</h2>
            <ChevronIcon />
          </button>
        )}
      </header>
      {!collapsed && (
        <>
          {full && <Notices report={report} isError={hook.isError} onRetry={() => void hook.refresh()} />}
          {failure && (
            <p className="error-line" role="alert">
              {failure.message}
            </p>
          )}
          <SectionBody
            variant={variant}
            scope={scope}
            isLoading={hook.isLoading}
            report={report}
            onOpen={setDetails}
            onJoin={join}
          />
        </>
      )}
      <GameDetailsDialog
        open={shownDetails !== null}
        record={shownDetails ? playingDetailsRecord(shownDetails) : null}
        onClose={() => setDetails(null)}
        updateMark={updateMark}
      />
    </section>
  );
}

function Notices({
  report,
  isError,
  onRetry,
}: {
  report: FriendsPlayingReport | undefined;
  isError: boolean;
  onRetry: () => void;
}) {
  const retry = (
    <button type="button" className="link-button" onClick={onRetry}>
      {friendsText.retry}
    </button>
  );
  return (
    <>
      {report && report.hidden_friends.count > 0 && (
        <p className="notice" role="note">
          {hiddenNoticeLead(report.hidden_friends)}
          <strong>{friendsText.public}</strong>
          {friendsText.hiddenTail}
        </p>
      )}
      {report && report.failed_friends > 0 && (
        <p className="notice">
          {friendsText.failedPrefix}
          {groupTextFor.friendCount(report.failed_friends)} {retry}
        </p>
      )}
      {isError && (
        <p className="notice">
          {report ? `${friendsText.staleLead}${reportAge(report.fetched_at)}.` : friendsText.loadFailed} {retry}
        </p>
      )}
    </>
  );
}

function SectionBody({
  variant,
  scope,
  isLoading,
  report,
  onOpen,
  onJoin,
}: {
  variant: SectionVariant;
  scope: FriendsScope;
  isLoading: boolean;
  report: FriendsPlayingReport | undefined;
  onOpen: (game: PlayingGame) => void;
  onJoin: (steamId: string) => void;
}) {
  if (isLoading) {
    return (
      <div className={`friends-cards ${variant}`} role="status" aria-busy="true" aria-label={friendsText.loadingGames}>
        {Array.from({ length: variant === 'full' ? 4 : 5 }, (_, i) => (
          <div key={i} className={`friend-card placeholder-card ${variant}`}>
            <Placeholder />
          </div>
        ))}
      </div>
    );
  }
  if (!report) return null;
  if (report.games.length === 0) return <p className="muted">{friendsText.noGames}</p>;
  return <CardRow variant={variant} scope={scope} games={report.games} onOpen={onOpen} onJoin={onJoin} />;
}

/** Card widths of group.css (16rem, 13rem compact) and the gap between cards (0.8rem), in pixels. */
const CARD_WIDTH = { full: 256, compact: 208 } as const;
const CARD_GAP = 12.8;
const gameKey = (game: PlayingGame) => game.app_id;

function CardRow({
  variant,
  scope,
  games,
  onOpen,
  onJoin,
}: {
  variant: SectionVariant;
  /** Whose games the user chose to see: another choice shows the row from its start. */
  scope: FriendsScope;
  games: readonly PlayingGame[];
  onOpen: (game: PlayingGame) => void;
  onJoin: (steamId: string) => void;
}) {
  const row = useWindowedRow(games, gameKey, CARD_WIDTH[variant], CARD_GAP, scope);
  return (
    <div className={`friends-cards ${variant}`} ref={row.scroller}>
      {row.before > 0 && <span className="cards-spacer" style={{ width: row.before }} />}
      {row.cards.map(({ item: game }) => (
        <GameCard key={game.app_id} game={game} variant={variant} onOpen={onOpen} onJoin={onJoin} />
      ))}
      {row.after > 0 && <span className="cards-spacer" style={{ width: row.after }} />}
    </div>
  );
}
