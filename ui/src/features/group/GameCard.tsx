/** One game of the friends-playing report: art with friends' avatars, its lines, and Join lines (full). */
import { useState } from 'react';
import { LiveDot } from '../../components/ArtTile';
import { headerArt } from '../../data/library/games';
import { friendsText, groupText, groupTextFor } from '../../texts/group';
import { textFor } from '../../texts/page';
import { Avatar } from './Avatar';
import { cardLabel, friendsLine, statusLine } from './friendsReport';
import type { PlayingGame } from '../../data/group/types';

const SHOWN_AVATARS = 4;

export function GameCard({
  game,
  variant,
  onOpen,
  onJoin,
}: {
  game: PlayingGame;
  variant: 'full' | 'compact';
  onOpen: (game: PlayingGame) => void;
  onJoin: (steamId: string) => void;
}) {
  const name = game.name === '' ? textFor.appFallbackName(game.app_id) : game.name;
  const art = headerArt(game.app_id, { cover_url: game.cover_url, header_url: game.header_url });
  const [artFailed, setArtFailed] = useState<string | null>(null);
  const status = statusLine(game);
  const rest = game.friends.length - SHOWN_AVATARS;
  const playingNow = variant === 'full' ? game.friends.filter((f) => f.playing_now) : [];
  return (
    <article className={`friend-card ${variant}`} data-card-key={game.app_id}>
      <button
        type="button"
        className="friend-card-main"
        aria-label={cardLabel(game, name)}
        onClick={() => onOpen(game)}
      >
        <span className="friend-card-art">
          {art !== '' && artFailed !== art && <img src={art} alt="" loading="lazy" onError={() => setArtFailed(art)} />}
          <span className="friend-card-avatars">
            {game.friends.slice(0, SHOWN_AVATARS).map((friend) => (
              <span
                key={friend.steam_id}
                className={friend.playing_now ? 'card-avatar now' : 'card-avatar'}
                title={
                  friend.playing_now ? `${friend.persona_name}${friendsText.playingNowSuffix}` : friend.persona_name
                }
              >
                <Avatar url={friend.avatar_url} size={24} />
              </span>
            ))}
            {rest > 0 && <span className="chip more">{groupTextFor.moreFriends(rest)}</span>}
          </span>
        </span>
        <span className="friend-card-name">{name}</span>
        <span className="muted">{friendsLine(game)}</span>
        {status !== '' && <span className="muted">{status}</span>}
      </button>
      {playingNow.map((friend) => (
        <div key={friend.steam_id} className="join-line">
          <LiveDot />
          <span className="member-name">{friend.persona_name}</span>
          <button
            type="button"
            className="btn-secondary small"
            aria-label={groupTextFor.joinLabel(friend.persona_name, name)}
            title={groupText.joinTip}
            onClick={() => onJoin(friend.steam_id)}
          >
            {groupText.join}
          </button>
        </div>
      ))}
    </article>
  );
}
