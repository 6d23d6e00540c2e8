/** Steam friends to add, filtered by name, and a form that adds by SteamID64 or vanity name. */
import { useState } from 'react';
import { groupText, groupTextFor } from '../../texts/group';
import { Avatar } from './Avatar';
import { useAddFriend, useFriendsQuery } from '../../data/group/queries';
import type { Friend } from '../../data/group/types';

const PLACEHOLDER_ROWS = 5;

export function friendMatches(friend: Friend, search: string): boolean {
  const needle = search.trim().toLowerCase();
  return needle === '' || friend.persona_name.toLowerCase().includes(needle);
}

export function FriendPicker() {
  const add = useAddFriend();
  const [input, setInput] = useState('');
  const trimmed = input.trim();
  return (
    <>
      <FriendList adding={add.isPending} onAdd={(steamId) => add.mutate(steamId)} />
      <form
        className="add-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (trimmed === '' || add.isPending) return;
          add.mutate(trimmed, { onSuccess: () => setInput('') });
        }}
      >
        <label htmlFor="group-add-input" className="caption">
          {groupText.addFormHeading}
        </label>
        <div className="row">
          <input
            id="group-add-input"
            className="input"
            placeholder={groupText.addPlaceholder}
            value={input}
            onChange={(e) => setInput(e.target.value)}
          />
          <button type="submit" className="btn-primary" disabled={add.isPending || trimmed === ''}>
            {add.isPending ? groupText.adding : groupText.add}
          </button>
        </div>
        {add.isError && (
          <p className="error-line" role="alert">
            {groupTextFor.addError(String(add.error))}
          </p>
        )}
      </form>
    </>
  );
}

function FriendList({ adding, onAdd }: { adding: boolean; onAdd: (steamId: string) => void }) {
  const friends = useFriendsQuery();
  const [search, setSearch] = useState('');
  if (friends.isPending) {
    return (
      <div className="friend-placeholders" role="status" aria-busy="true" aria-label={groupText.loadingFriends}>
        {Array.from({ length: PLACEHOLDER_ROWS }, (_, i) => (
          <div key={i} className="friend-placeholder" aria-hidden="true">
            <span className="group-avatar" />
            <span className="bar" />
          </div>
        ))}
      </div>
    );
  }
  if (friends.isError) return <p className="muted">{groupText.friendsFailed}</p>;
  if (friends.data.length === 0) return <p className="muted">{groupText.friendsEmpty}</p>;
  const shown = friends.data.filter((f) => friendMatches(f, search));
  return (
    <>
      <input
        className="input"
        type="search"
        placeholder={groupText.searchFriends}
        aria-label={groupText.searchFriends}
        value={search}
        onChange={(e) => setSearch(e.target.value)}
      />
      <ul className="friend-list">
        {shown.map((friend) => (
          <li key={friend.steam_id} className="member-row">
            <Avatar url={friend.avatar_url} />
            <span className="member-name">{friend.persona_name}</span>
            {friend.in_group ? (
              <span className="muted">{groupText.inGroup}</span>
            ) : (
              <button
                type="button"
                className="icon-button round"
                aria-label={groupTextFor.addLabel(friend.persona_name)}
                title={groupText.addTip}
                disabled={adding}
                onClick={() => onAdd(friend.steam_id)}
              >
                +
              </button>
            )}
          </li>
        ))}
        {shown.length === 0 && <li className="muted">{groupText.noFriendsMatch}</li>}
      </ul>
    </>
  );
}
