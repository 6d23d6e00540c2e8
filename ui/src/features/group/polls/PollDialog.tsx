/** One poll: its status, the winner, the options to tick, suggestions, the share link and closing. */
import { useId, useMemo, useState } from 'react';
import { ArtTile } from '../../../components/ArtTile';
import { CloseIcon } from '../../../components/icons';
import { Modal } from '../../../components/Modal';
import { pollText } from '../../../texts/group';
import { useCurrentUserQuery } from '../../../data/account/queries';
import type { GroupMember, Poll } from '../../../data/group/types';
import { GameSearchBox } from './GameSearchBox';
import { OptionRow } from './OptionRow';
import { useLocalGames } from './ownership';
import { leaderOption, orderedOptions, personName, pollMessage, shareLink, toggledBallot } from './pollModel';
import { isOpen, useAutomaticReport, usePollActions, usePollQuery } from '../../../data/polls/queries';
import { relativeTime, sessionText } from './pollTime';
import { openExternal } from '../../../data/settings/shell';
import { openSteamGame } from '../../../data/updates/steam';

export function PollDialog({
  pollId,
  members,
  onClose,
}: {
  pollId: string;
  members: readonly GroupMember[];
  onClose: () => void;
}) {
  const titleId = useId();
  // "closes in …" counts from the opening, not from each refetch.
  const [openedAt] = useState(() => Date.now());
  const query = usePollQuery(pollId);
  const actions = usePollActions(pollId);
  const poll = query.data;
  useAutomaticReport(poll, (appIds) => actions.report.mutate(appIds));
  return (
    <Modal labelledBy={titleId} onClose={onClose} className="dialog poll-dialog poll-view">
      <h2 id={titleId}>{poll?.title ?? pollText.poll}</h2>
      <button type="button" className="icon-button close" aria-label={pollText.close} onClick={onClose}>
        <CloseIcon />
      </button>
      {poll ? (
        <PollBody
          poll={poll}
          members={members}
          actions={actions}
          openedAt={openedAt}
          queryError={query.isError ? query.error : null}
        />
      ) : query.isError ? (
        <p className="error-line" role="alert">
          {pollMessage(query.error)}
        </p>
      ) : (
        <p className="muted">{pollText.loadingPoll}</p>
      )}
    </Modal>
  );
}

function PollBody({
  poll,
  members,
  actions,
  openedAt,
  queryError,
}: {
  poll: Poll;
  members: readonly GroupMember[];
  actions: ReturnType<typeof usePollActions>;
  openedAt: number;
  queryError: unknown;
}) {
  const [copied, setCopied] = useState(false);
  const userId = useCurrentUserQuery().data?.steam_id ?? null;
  const local = useLocalGames();
  const open = isOpen(poll);
  const leader = leaderOption(poll);
  const options = useMemo(() => orderedOptions(poll.options), [poll.options]);
  const excluded = useMemo(() => new Set(poll.options.map((o) => o.appId)), [poll.options]);
  const link = shareLink(poll.pollId);
  const closesIn = open ? relativeTime(poll.sessionAt, openedAt) : '';
  // Precedence: the poll query, then the last ballot, suggestion and close.
  const failure = (
    [
      [queryError !== null, queryError],
      [actions.ballot.isError, actions.ballot.error],
      [actions.suggest.isError, actions.suggest.error],
      [actions.close.isError, actions.close.error],
    ] as const
  ).find(([failed]) => failed);

  return (
    <div className="poll-body">
      <p className="poll-status-line">
        <span className={open ? 'poll-status open' : 'poll-status'}>{open ? pollText.open : pollText.closed}</span>
        {poll.sessionAt !== null && (
          <span>
            {sessionText(poll.sessionAt)}
            {closesIn !== '' && `${pollText.closesPrefix}${closesIn}`}
          </span>
        )}
        <span className="muted">
          {pollText.startedBy}
          {personName(poll.creatorSteamId, poll, members)}
        </span>
      </p>
      {!open && leader && (
        <div className="winner-box">
          <ArtTile appId={leader.appId} name={leader.name} art={null} size="md" />
          <span className="caption">{pollText.winner}</span>
          <span className="row-name">{leader.name}</span>
          <WinnerButton appId={leader.appId} installed={local.installed.has(leader.appId)} />
        </div>
      )}
      {options.length === 0 ? (
        <p className="muted">{pollText.noOptions}</p>
      ) : (
        <ul className="poll-options" aria-label={pollText.games}>
          {options.map((option) => (
            <OptionRow
              key={option.appId}
              option={option}
              poll={poll}
              members={members}
              local={local}
              tickable={open && !actions.ballot.isPending}
              onTick={() => actions.ballot.mutate(toggledBallot(poll.myBallot, option.appId))}
            />
          ))}
        </ul>
      )}
      {open && (
        <GameSearchBox
          excluded={excluded}
          disabled={actions.suggest.isPending}
          onPick={(hit) => actions.suggest.mutate(hit)}
        />
      )}
      <div className="actions poll-actions">
        <button
          type="button"
          className="btn-secondary"
          onClick={() =>
            void navigator.clipboard?.writeText(link).then(
              () => setCopied(true),
              () => {},
            )
          }
        >
          {copied ? pollText.linkCopied : pollText.copyLink}
        </button>
        <button type="button" className="btn-secondary" onClick={() => void openExternal(link).catch(() => {})}>
          {pollText.openInBrowser}
        </button>
        {open && userId !== null && userId === poll.creatorSteamId && (
          <button
            type="button"
            className="btn-secondary close-poll"
            disabled={actions.close.isPending}
            onClick={() => actions.close.mutate()}
          >
            {pollText.closeNow}
          </button>
        )}
      </div>
      {failure && (
        <p className="error-line" role="alert">
          {pollMessage(failure[1])}
        </p>
      )}
    </div>
  );
}

function WinnerButton({ appId, installed }: { appId: number; installed: boolean }) {
  return (
    <button
      type="button"
      className="btn-primary"
      onClick={() => void openSteamGame(appId, installed ? 'play' : 'install').catch(() => {})}
    >
      {installed ? pollText.play : pollText.install}
    </button>
  );
}
