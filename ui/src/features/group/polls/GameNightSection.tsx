/** The Game night section: the sign-in note, or the poll list with its Start button, and both dialogs. */
import { useState } from 'react';
import { pollText } from '../../../texts/group';
import type { GroupMember, Poll } from '../../../data/group/types';
import { pollListLine, pollMessage } from './pollModel';
import { isOpen, usePollsQuery, useSignedIn } from '../../../data/polls/queries';
import { PollDialog } from './PollDialog';
import { StartPollDialog } from './StartPollDialog';

export function GameNightSection({ members }: { members: readonly GroupMember[] }) {
  const signedIn = useSignedIn();
  const polls = usePollsQuery(signedIn);
  const [starting, setStarting] = useState(false);
  const [openPollId, setOpenPollId] = useState<string | null>(null);
  return (
    <section className="group-section game-night" aria-label={pollText.region}>
      <div className="section-head">
        <h2>{pollText.heading}</h2>
        {signedIn && (
          <button type="button" className="btn-secondary small" onClick={() => setStarting(true)}>
            <span aria-hidden="true">+</span>
            {pollText.start}
          </button>
        )}
      </div>
      {!signedIn ? (
        <p className="muted">{pollText.signInNote}</p>
      ) : polls.isError ? (
        <p className="error-line">{pollMessage(polls.error)}</p>
      ) : (polls.data ?? []).length === 0 ? (
        <p className="muted">{pollText.noPolls}</p>
      ) : (
        <ul className="poll-list">
          {polls.data!.map((poll) => (
            <li key={poll.pollId}>
              <PollButton poll={poll} onOpen={() => setOpenPollId(poll.pollId)} />
            </li>
          ))}
        </ul>
      )}
      {starting && (
        <StartPollDialog
          members={members}
          onClose={() => setStarting(false)}
          onCreated={(pollId) => {
            setStarting(false);
            setOpenPollId(pollId);
          }}
        />
      )}
      {openPollId !== null && <PollDialog pollId={openPollId} members={members} onClose={() => setOpenPollId(null)} />}
    </section>
  );
}

function PollButton({ poll, onOpen }: { poll: Poll; onOpen: () => void }) {
  const open = isOpen(poll);
  return (
    <button type="button" className="poll-button" onClick={onOpen}>
      <span className="poll-title-line">
        <span className="row-name">{poll.title}</span>
        <span className={open ? 'poll-status open' : 'poll-status'}>{open ? pollText.open : pollText.closed}</span>
      </span>
      <span className="muted">{pollListLine(poll)}</span>
    </button>
  );
}
