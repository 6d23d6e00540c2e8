/** The television block: find Roku televisions and tell one to open the Lumenhaven channel. */
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../../platform/ipc';
import { keys } from '../../../data/keys';
import { settingsText, settingsTextFor } from '../../../texts/settings';
import { TvIcon } from '../icons';
import { Note } from '../../../components/formParts';
import type { Television } from '../../../data/remote/types';
import { findTelevisions, sendToTelevision } from '../../../data/remote/queries';
import { tvSendErrorText } from './remoteText';

type Message = { tone: 'green' | 'amber'; text: string } | null;

export function TvBlock() {
  const client = useQueryClient();
  const [tvs, setTvs] = useState<Television[] | null>(null);
  const [searching, setSearching] = useState(false);
  const [sendingTo, setSendingTo] = useState<string | null>(null);
  const [message, setMessage] = useState<Message>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const search = async () => {
    setMessage(null);
    setSearching(true);
    try {
      const found = await findTelevisions();
      if (alive.current) setTvs(found);
    } catch {
      if (alive.current) setMessage({ tone: 'amber', text: settingsText.tvSearchFailed });
    } finally {
      if (alive.current) setSearching(false);
    }
  };

  const send = async (tv: Television) => {
    setMessage(null);
    setSendingTo(tv.ip);
    try {
      await sendToTelevision(tv);
      if (!alive.current) return;
      setMessage({ tone: 'green', text: settingsTextFor.sentTo(tv.name) });
      void client.invalidateQueries({ queryKey: keys.remoteDevices });
    } catch (error) {
      if (alive.current) setMessage({ tone: 'amber', text: tvSendErrorText(errorText(error), tv.name) });
    } finally {
      if (alive.current) setSendingTo(null);
    }
  };

  const searchLabel = searching
    ? settingsText.lookingForTvs
    : tvs === null
      ? settingsText.findTvs
      : settingsText.lookAgain;
  return (
    <div className="sub-block">
      <h4>{settingsText.tvTitle}</h4>
      <p className="muted">{settingsText.tvText}</p>
      <div>
        <button type="button" className="btn-secondary" disabled={searching} onClick={() => void search()}>
          <TvIcon />
          {searchLabel}
        </button>
      </div>
      {tvs !== null && tvs.length === 0 && !searching && <p className="muted">{settingsText.noTvs}</p>}
      {tvs !== null && tvs.length > 0 && (
        <ul className="plain-list">
          {tvs.map((tv) => (
            <li key={`${tv.ip}-${tv.serial}`} className="list-row">
              <span>
                <strong>{tv.name}</strong>
                <span className="muted block-line">
                  {tv.model} {'\u00b7'} {tv.ip}
                </span>
              </span>
              {tv.hasChannel ? (
                <button
                  type="button"
                  className="btn-secondary"
                  aria-label={settingsTextFor.sendToLabel(tv.name)}
                  disabled={sendingTo !== null}
                  onClick={() => void send(tv)}
                >
                  {sendingTo === tv.ip ? settingsText.sending : settingsText.send}
                </button>
              ) : (
                <span className="dim">{settingsText.installChannel}</span>
              )}
            </li>
          ))}
        </ul>
      )}
      {message !== null && <Note tone={message.tone}>{message.text}</Note>}
    </div>
  );
}
