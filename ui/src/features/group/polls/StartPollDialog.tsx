/** "Start a poll": title, an optional time, invitees and first suggestions; a success opens the new poll. */
import { useId, useMemo, useRef, useState } from 'react';
import { CloseIcon } from '../../../components/icons';
import { Modal } from '../../../components/Modal';
import { pollText, pollTextFor, quickTimeLabels } from '../../../texts/group';
import { Avatar } from '../Avatar';
import type { GroupMember, PollCreateInput, StoreHit } from '../../../data/group/types';
import { GameSearchBox } from './GameSearchBox';
import { pollMessage } from './pollModel';
import { useCreatePoll } from '../../../data/polls/queries';
import { fieldText, fieldTime, QUICK_TIMES, quickTime, snapToQuarter, type QuickTime } from './pollTime';

export const TITLE_MAX = 80;

/** The invitees in the order they were ticked: unticking removes, ticking appends. */
export function toggledInvitees(invitees: readonly string[], steamId: string): string[] {
  return invitees.includes(steamId) ? invitees.filter((id) => id !== steamId) : [...invitees, steamId];
}

export function createInput(
  title: string,
  when: string,
  invitees: readonly string[],
  picks: readonly StoreHit[],
): PollCreateInput {
  const input: PollCreateInput = {
    title: title.trim(),
    invitees: [...invitees],
    options: picks.map((p) => ({ appId: p.appId, name: p.name })),
  };
  const time = fieldTime(when);
  if (time !== null) input.sessionAt = snapToQuarter(time);
  return input;
}

export function StartPollDialog({
  members,
  onClose,
  onCreated,
}: {
  members: readonly GroupMember[];
  onClose: () => void;
  onCreated: (pollId: string) => void;
}) {
  const titleId = useId();
  const titleField = useRef<HTMLInputElement>(null);
  const [title, setTitle] = useState<string>(pollText.defaultTitle);
  const [when, setWhen] = useState('');
  const [quick, setQuick] = useState<QuickTime | null>(null);
  const [invitees, setInvitees] = useState<string[]>(() => members.map((m) => m.steam_id));
  const [picks, setPicks] = useState<StoreHit[]>([]);
  const create = useCreatePoll();
  const excluded = useMemo(() => new Set(picks.map((p) => p.appId)), [picks]);
  const canSubmit = title.trim() !== '' && !create.isPending;
  const drawnAt = Date.now();

  const submit = () => {
    if (!canSubmit) return;
    create.mutate(createInput(title, when, invitees, picks), { onSuccess: (poll) => onCreated(poll.pollId) });
  };

  return (
    <Modal labelledBy={titleId} onClose={onClose} initialFocus={titleField} className="dialog poll-dialog">
      <h2 id={titleId}>{pollText.start}</h2>
      <button type="button" className="icon-button close" aria-label={pollText.close} onClick={onClose}>
        <CloseIcon />
      </button>
      <form
        className="poll-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <label className="field">
          <span className="caption">{pollText.title}</span>
          <input
            ref={titleField}
            className="input"
            required
            maxLength={TITLE_MAX}
            value={title}
            onChange={(e) => setTitle(e.target.value)}
          />
        </label>
        <div className="field">
          <span className="caption" id={`${titleId}-when`}>
            {pollText.when}
          </span>
          <div className="quick-times" role="group" aria-label={pollText.quickTimes}>
            {QUICK_TIMES.map((key) => (
              <button
                key={key}
                type="button"
                className="btn-secondary small"
                aria-pressed={quick === key && when === fieldText(quickTime(key, drawnAt))}
                onClick={() => {
                  setQuick(key);
                  setWhen(fieldText(quickTime(key, Date.now())));
                }}
              >
                {quickTimeLabels[key]}
              </button>
            ))}
          </div>
          <input
            className="input"
            type="datetime-local"
            step={900}
            aria-labelledby={`${titleId}-when`}
            value={when}
            onChange={(e) => {
              setQuick(null);
              setWhen(e.target.value);
            }}
            onBlur={() => {
              const time = fieldTime(when);
              if (time !== null) setWhen(fieldText(snapToQuarter(time)));
            }}
          />
        </div>
        {members.length > 0 && (
          <fieldset className="field">
            <legend className="caption">{pollText.invite}</legend>
            <div className="invite-chips">
              {members.map((member) => (
                <label key={member.steam_id} className="chip invite-chip">
                  <input
                    type="checkbox"
                    checked={invitees.includes(member.steam_id)}
                    onChange={() => setInvitees((list) => toggledInvitees(list, member.steam_id))}
                  />
                  <Avatar url={member.avatar_url} size={20} />
                  {member.persona_name}
                </label>
              ))}
            </div>
            <p className="muted">{pollText.inviteNote}</p>
          </fieldset>
        )}
        <div className="field">
          <span className="caption">{pollText.firstSuggestions}</span>
          {picks.length > 0 && (
            <div className="invite-chips">
              {picks.map((pick) => (
                <span key={pick.appId} className="chip">
                  {pick.name}
                  <button
                    type="button"
                    className="icon-button"
                    aria-label={pollTextFor.removeGame(pick.name)}
                    onClick={() => setPicks((list) => list.filter((p) => p.appId !== pick.appId))}
                  >
                    <CloseIcon />
                  </button>
                </span>
              ))}
            </div>
          )}
          <GameSearchBox excluded={excluded} onPick={(hit) => setPicks((list) => [...list, hit])} />
        </div>
        {create.isError && (
          <p className="error-line" role="alert">
            {pollMessage(create.error)}
          </p>
        )}
        <div className="actions">
          <button type="button" className="btn-secondary" onClick={onClose}>
            {pollText.cancel}
          </button>
          <button type="submit" className="btn-primary" disabled={!canSubmit}>
            {create.isPending ? pollText.starting : pollText.startPoll}
          </button>
        </div>
      </form>
    </Modal>
  );
}
